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

struct FileStart
{
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
};

// Up to signatureBytes first bytes of a regular file and its size; nothing when it cannot be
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
        std::array<std::uint8_t, signatureBytes> buffer{};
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

// What a load of the file holds at once as far as its first bytes tell: the file's bytes, and a
// .bmp what its headers say its load holds (bmpNeed). Only asked once an allocation has failed,
// and the .bmp decoder allocates only after it has checked the headers, so they are sound ones.
std::uint64_t loadBytes(const std::string &path, const FileStart &start, ImageFormat format)
{
    if (format != ImageFormat::Bmp)
        return start.size;
    const std::optional<ImageNeed> need = bmpNeed(path);
    return need ? need->loadBytes : start.size;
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
    const ImageFormat format = sniffImageFormat(start.bytes);
    try {
        // A .bmp goes the way it always went; only another signature makes the file be read
        // here.
        if (format == ImageFormat::Bmp)
            return readBmpFile(path);
        return decodeImage(readFileBytes(path, maxImageFileBytes), decoder);
    } catch (const std::bad_alloc &) {
        // What the load had allocated is freed by now. A decoder that knows more of its need
        // gives its own MemoryError.
        throw imageAllocationFailed(
                loadBytes(path, start, format), memoryProbe().figures().usable());
    }
}

std::optional<ImageNeed> imageNeed(const std::string &path, const ImageDecoder *decoder)
{
    const ImageFormat format = sniffImageFormat(readFileStart(path).bytes);
    if (format == ImageFormat::Bmp)
        return bmpNeed(path);
    if (decoder == nullptr)
        return std::nullopt;
    try {
        OpenedFile file(path, maxImageFileBytes);
        std::vector<std::uint8_t> head(
                static_cast<std::size_t>(std::min<std::uint64_t>(needHeadBytes, file.size())));
        file.read(head.data(), head.size());
        return decoder->need(head, file.size(), format);
    } catch (const ReadError &) {
        return std::nullopt;
    }
}

} // namespace core
