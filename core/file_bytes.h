#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// The whole content of the regular file at path (UTF-8), read in one pass of exactly its size.
// Raises ReadError at once for anything else (a folder, a FIFO, a device), without blocking,
// and for a file larger than maxBytes, before anything is allocated.
std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes);

} // namespace core
