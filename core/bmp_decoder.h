#pragma once

#include "bitmap.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace core {

// The largest image the loader accepts, in pixels (16384 x 16384).
inline constexpr std::uint64_t maxBitmapPixels = 16384ull * 16384ull;

// Decodes a whole .bmp file held in memory. Raises ReadError for anything it does not accept:
// it checks every size and offset against the data before it allocates or reads.
Bitmap decodeBmp(std::span<const std::uint8_t> file);

// Reads the file at path (UTF-8) and decodes it; ReadError when it cannot be read.
Bitmap readBmpFile(const std::string &path);

} // namespace core
