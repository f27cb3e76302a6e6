#pragma once

#include "bitmap.h"
#include "image_formats.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace core {

// The largest image the loader accepts, in pixels (16384 x 16384).
inline constexpr std::uint64_t maxBitmapPixels = 16384ull * 16384ull;

// Decodes a whole .bmp file held in memory. Raises ReadError for anything it does not accept:
// it checks every size and offset against the data before it allocates or reads.
Bitmap decodeBmp(std::span<const std::uint8_t> file);

// Reads the file at path (UTF-8) and decodes it; ReadError when it cannot be read. Memory: the
// bitmap and a block of rows (bmpRowBlockBytes, or one row where a row is longer); a file of
// runs is held whole beside its bitmap.
Bitmap readBmpFile(const std::string &path);

// The rows a load reads from the disk at a time, at least one.
inline constexpr std::uint64_t bmpRowBlockBytes = std::uint64_t(1) << 20;

// What loading a .bmp holds at once, told by its headers alone: the bitmap and a block of rows,
// or the file of runs beside the bitmap. Nothing where the file cannot be read or its headers are refused: its load then fails with
// the reason.
std::optional<ImageNeed> bmpNeed(const std::string &path);

} // namespace core
