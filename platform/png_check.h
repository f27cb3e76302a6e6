#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Checks a PNG file as its reader would read it, before the reader sees it: every chunk
// complete and matching its checksum, a sane header of at most maxBitmapPixels pixels, only the
// critical chunks the reader knows and in their order, and image data that inflates to exactly
// the rows the header describes, each with a known filter. A file that passes decodes without
// an error of the reader, which would print itself to standard error and which the reader
// gives no way to catch. Raises core::ReadError for any other file.
void checkPng(std::span<const std::uint8_t> file);

} // namespace platform
