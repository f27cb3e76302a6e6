#include "image_formats.h"

#include "bmp_decoder.h"
#include "errors.h"
#include "file_bytes.h"
#include "memory_budget.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace {

// The largest file of another format read into memory: an image of the most pixels at 16 bits
// per channel with alpha, uncompressed, plus room for headers.
constexpr std::uint64_t maxImageFileBytes = maxBitmapPixels * 8 + (std::uint64_t(1) << 24);

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view signature)
{
    return bytes.size() >= signature.size()
            && std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool isNetpbmBlank(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first bytes of a .bmp that say how many pixels it has (its headers up to the height),
// and how they are stored (up to the compression, which a core header does not have).
constexpr std::size_t bmpSizeBytes = 26;
constexpr std::size_t bmpCompressionBytes = 34;

struct FileStart
{
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
};

// Up to bmpCompressionBytes first bytes of a regular file and its size; nothing when it cannot be
// opened as one, without blocking on a FIFO or a device.
FileStart readFileStart(const std::string &path)
{
    FileStart start;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return start;
    struct stat status
    {
    };
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        start.size = static_cast<std::uint64_t>(status.st_size);
        std::array<std::uint8_t, bmpCompressionBytes> buffer{};
        ssize_t got;
        do
            got = ::read(fd, buffer.data(), buffer.size());
        while (got < 0 && errno == EINTR);
        if (got > 0)
            start.bytes.assign(buffer.begin(), buffer.begin() + got);
    }
    ::close(fd);
    return start;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | bytes[at + i];
    return value;
}

// What a load of the file holds at once as far as its first bytes tell: the file's bytes and,
// for a .bmp, its bitmap (the header's width and height; a core header has 16-bit ones). An
// uncompressed .bmp goes from the disk into its bitmap a block of rows at a time (a mebibyte,
// or a row where a row is longer), so the file is not held beside it; runs are.
// Only asked once an allocation has failed, and the .bmp decoder allocates only after it has
// checked the header, so the header is a sound one.
std::uint64_t loadBytes(const FileStart &start, ImageFormat format)
{
    if (format != ImageFormat::Bmp || start.bytes.size() < bmpSizeBytes)
        return start.size;
    const bool core = littleEndian(start.bytes, 14, 4) == 12;
    const std::uint64_t width =
            core ? littleEndian(start.bytes, 18, 2) : littleEndian(start.bytes, 18, 4);
    const auto height = static_cast<std::int32_t>(littleEndian(start.bytes, 22, 4));
    const std::uint64_t rows = core ? littleEndian(start.bytes, 20, 2)
                                    : static_cast<std::uint64_t>(std::abs(std::int64_t(height)));
    const std::uint64_t bitmap = std::min(width * rows, maxBitmapPixels) * sizeof(Colour);
    const std::uint32_t compression = !core && start.bytes.size() >= bmpCompressionBytes
            ? littleEndian(start.bytes, 30, 4)
            : 0;
    constexpr std::uint32_t rle8 = 1;
    constexpr std::uint32_t rle4 = 2;
    if (compression == rle8 || compression == rle4)
        return start.size + bitmap;
    // A row of at most 32 bits a pixel, with its padding.
    const std::uint64_t block = std::max<std::uint64_t>(std::uint64_t(1) << 20, width * 4 + 4);
    return bitmap + std::min(start.size, block);
}

} // namespace

ImageFormat sniffImageFormat(std::span<const std::uint8_t> start)
{
    if (startsWith(start, "\x89PNG\r\n\x1a\n"))
        return ImageFormat::Png;
    if (startsWith(start, "\xff\xd8\xff"))
        return ImageFormat::Jpeg;
    if (startsWith(start, "GIF87a") || startsWith(start, "GIF89a"))
        return ImageFormat::Gif;
    if (startsWith(start, std::string_view("II*\0", 4))
            || startsWith(start, std::string_view("MM\0*", 4)))
        return ImageFormat::Tiff;
    if (startsWith(start, "RIFF") && start.size() >= 12 && startsWith(start.subspan(8), "WEBP"))
        return ImageFormat::WebP;
    // Netpbm: 'P', the kind's digit, then a blank.
    if (start.size() >= 3 && start[0] == 'P' && isNetpbmBlank(start[2])) {
        switch (start[1]) {
        case '1':
        case '4':
            return ImageFormat::Pbm;
        case '2':
        case '5':
            return ImageFormat::Pgm;
        case '3':
        case '6':
            return ImageFormat::Ppm;
        default:
            break;
        }
    }
    return ImageFormat::Bmp;
}

const char *formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Jpeg:
        return "jpeg";
    case ImageFormat::Gif:
        return "gif";
    case ImageFormat::Tiff:
        return "tiff";
    case ImageFormat::WebP:
        return "webp";
    case ImageFormat::Pbm:
        return "pbm";
    case ImageFormat::Pgm:
        return "pgm";
    case ImageFormat::Ppm:
        return "ppm";
    }
    return "bmp";
}

Bitmap decodeImage(std::span<const std::uint8_t> file, const ImageDecoder *decoder)
{
    const ImageFormat format = sniffImageFormat(file.first(std::min(file.size(), signatureBytes)));
    if (format == ImageFormat::Bmp)
        return decodeBmp(file);
    if (decoder == nullptr)
        throw ReadError("no decoder for this image format");
    return decoder->decode(file, format);
}

Bitmap readImageFile(const std::string &path, const ImageDecoder *decoder)
{
    const FileStart start = readFileStart(path);
    const ImageFormat format = sniffImageFormat(
            std::span(start.bytes).first(std::min(start.bytes.size(), signatureBytes)));
    try {
        // A .bmp goes the way it always went; only another signature makes the file be read
        // here.
        if (format == ImageFormat::Bmp)
            return readBmpFile(path);
        return decodeImage(readFileBytes(path, maxImageFileBytes), decoder);
    } catch (const std::bad_alloc &) {
        // What the load had allocated is freed by now. A decoder that knows more of its need
        // gives its own MemoryError.
        throw imageAllocationFailed(loadBytes(start, format), memoryProbe().figures().usable());
    }
}

} // namespace core
