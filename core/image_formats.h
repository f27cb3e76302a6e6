#pragma once

#include "bitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace core {

// The image formats a file can be read as. Bmp stands for every file that starts with no other
// known signature: our own decoder takes those, and refuses what is no bitmap.
enum class ImageFormat { Bmp, Png, Jpeg, Gif, Tiff, WebP, Pbm, Pgm, Ppm };

// How many first bytes of a file decide its format.
inline constexpr std::size_t signatureBytes = 12;

// The format the first bytes of a file announce (its signature), whatever the file is named.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> start);

// The short lower-case name of a format ("png", "jpeg", ...).
const char *formatName(ImageFormat format);

// What loading an image holds at once, told by its headers without decoding it: its size and
// the most bytes its load holds at once (the file, the decoder's own image, the bitmap).
struct ImageNeed
{
    int width = 0;
    int height = 0;
    std::uint64_t loadBytes = 0;
};

// How many first bytes of a file ImageDecoder::need is given at most.
inline constexpr std::size_t needHeadBytes = std::size_t(256) << 10;

// Decodes the formats besides .bmp; the platform gives one. Grey values are read from it as
// from a .bmp: the red component of each decoded colour.
class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;

    // Decodes a whole file of the given format (never Bmp) held in memory. Raises ReadError for
    // anything it does not accept, among them truncated files and images of more than
    // maxBitmapPixels pixels, and MemoryError (core/memory_budget.h) when the image does not
    // fit in memory or its allocation fails. Safe to call from several threads at once.
    virtual Bitmap decode(std::span<const std::uint8_t> file, ImageFormat format) const = 0;
    // What decode would hold for a file of the given format (never Bmp) and size, as far as its
    // first bytes (head, up to needHeadBytes of them) tell; nothing where they do not. Safe to
    // call from several threads at once.
    virtual std::optional<ImageNeed> need(
            std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageFormat format) const
    {
        (void)head;
        (void)fileSize;
        (void)format;
        return std::nullopt;
    }
};

// Decodes a file held in memory by its signature: .bmp (and anything unknown) through our
// decoder, the other formats through decoder. ReadError when it cannot, also for another
// format when decoder is null.
Bitmap decodeImage(std::span<const std::uint8_t> file, const ImageDecoder *decoder);

// Reads the file at path (UTF-8) and decodes it as decodeImage does. A file with the .bmp
// signature, or none known, is read exactly as readBmpFile reads it. A load that runs out of
// memory, wherever it does, raises MemoryError (with the figures of the image's need), never
// std::bad_alloc.
Bitmap readImageFile(const std::string &path, const ImageDecoder *decoder);

// What loading the image at path (UTF-8) holds at once, told by its headers (a .bmp's by ours,
// another format's by decoder, if any): what a batch counts for an image before it loads it.
// Nothing where the file cannot be read or its headers do not tell: its load then says why, or
// checks its own need.
std::optional<ImageNeed> imageNeed(const std::string &path, const ImageDecoder *decoder);

} // namespace core
