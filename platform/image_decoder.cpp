#include "image_decoder.h"

#include "gif_check.h"
#include "image_conversion.h"
#include "jpeg_check.h"
#include "netpbm_check.h"
#include "png_check.h"
#include "reader_messages.h"

#include "core/bmp_decoder.h"
#include "core/errors.h"
#include "core/memory_budget.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace platform {

namespace {

// The file's bytes as a random-access device that notes when a reader asks for bytes past
// the end: a reader that pads a truncated file with an invented end does that first.
class FileDevice : public QIODevice
{
public:
    explicit FileDevice(std::span<const std::uint8_t> file) : m_file(file)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(m_file.size()); }
    bool readPastEnd() const { return m_readPastEnd; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (at >= size()) {
            if (maxSize > 0)
                m_readPastEnd = true;
            return 0;
        }
        const qint64 count = std::min(maxSize, size() - at);
        std::memcpy(data, m_file.data() + at, static_cast<std::size_t>(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::span<const std::uint8_t> m_file;
    bool m_readPastEnd = false;
};

bool tooLarge(const QSize &size)
{
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height())
            > core::maxBitmapPixels;
}

// What a load holds at once at its peak, the conversion: the file's bytes, the reader's image
// (at the bits of its pixel format, 32 where the reader does not say) and the bitmap.
std::uint64_t neededBytes(std::size_t fileBytes, const QSize &size, QImage::Format format)
{
    const int bits =
            format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const std::uint64_t width = static_cast<std::uint64_t>(size.width());
    const std::uint64_t height = static_cast<std::uint64_t>(size.height());
    const std::uint64_t rowBytes = (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    return fileBytes + rowBytes * height + width * height * sizeof(core::Colour);
}

// Whether bytes could be allocated now. Asked when a reader has failed without saying why:
// Qt's readers give up in silence when their image cannot be allocated.
bool couldAllocate(std::uint64_t bytes)
{
    // Called through a volatile pointer, so that the compiler cannot leave the call out.
    static void *(*volatile const allocate)(std::size_t) = std::malloc;
    void *memory = allocate(static_cast<std::size_t>(bytes));
    std::free(memory);
    return memory != nullptr;
}

// A GIF's screen outside its first frame is background: nothing of the file is there, and the
// reader fills it with a colour of the palette (often black), which would be milled. It is
// painted as paper: white, unless the frame has more than one grey, when it gets the lightest
// of them, the frame's own background by the programs' rule (the lightest grey of an image).
// A frame drawn on grey paper is then seen on its screen exactly as it would be alone, instead
// of all its paper being milled against white around it; a frame of one grey (a dot, a block)
// stays a drawing on white paper, where alone it would be all background.
void paintCanvas(core::Bitmap &bitmap, const GifFrame &frame)
{
    const int left = std::min(frame.left, bitmap.width());
    const int top = std::min(frame.top, bitmap.height());
    const int right = std::min(frame.left + frame.width, bitmap.width());
    const int bottom = std::min(frame.top + frame.height, bitmap.height());
    if (left == 0 && top == 0 && right == bitmap.width() && bottom == bitmap.height())
        return;
    int lightest = -1;
    int darkest = 256;
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column) {
            const int grey = bitmap.red(column, row);
            lightest = std::max(lightest, grey);
            darkest = std::min(darkest, grey);
        }
    const core::Colour paper = core::greyColour(darkest < lightest ? lightest : 255);
    for (int row = 0; row < bitmap.height(); ++row) {
        core::Colour *pixels = bitmap.data() + static_cast<std::size_t>(row) * bitmap.width();
        const bool frameRow = row >= top && row < bottom;
        for (int column = 0; column < bitmap.width(); ++column)
            if (!frameRow || column < left || column >= right)
                pixels[column] = paper;
    }
}

// The checks of the file the reader of its format needs before it sees it; gives the frame of
// a GIF.
std::optional<GifFrame> checkBeforeReading(
        std::span<const std::uint8_t> file, core::ImageFormat format)
{
    switch (format) {
    case core::ImageFormat::Png:
        // The PNG reader prints its errors itself; only a file it reads without one reaches it.
        checkPng(file);
        break;
    case core::ImageFormat::Jpeg:
        checkJpegScans(file);
        break;
    case core::ImageFormat::Gif:
        return checkGif(file);
    case core::ImageFormat::Pbm:
    case core::ImageFormat::Pgm:
    case core::ImageFormat::Ppm:
        checkNetpbm(file);
        break;
    default:
        break;
    }
    return std::nullopt;
}

class QtImageDecoder final : public core::ImageDecoder
{
public:
    QtImageDecoder()
    {
        // The widest pixels the readers give here are 16 bits for each of four channels.
        constexpr std::uint64_t widestPixelBytes = 8;
        QImageReader::setAllocationLimit(
                static_cast<int>(core::maxBitmapPixels * widestPixelBytes / (1024 * 1024)));
        installReaderMessageHandlers();
    }

    core::Bitmap decode(std::span<const std::uint8_t> file, core::ImageFormat format) const override
    {
        const std::optional<GifFrame> frame = checkBeforeReading(file, format);
        const ReaderMessages messages;
        FileDevice device(file);
        QImageReader reader(&device, QByteArray(core::formatName(format)));
        // The orientation is followed while converting (toBitmap): the reader's own turn would
        // make a second image of the whole size, on Qt's thread pool for a large one.
        reader.setAutoTransform(false);
        // The GIF reader announces the screen by another rule than it paints it by.
        const QSize announced =
                frame ? QSize(frame->screenWidth, frame->screenHeight) : reader.size();
        if (announced.isValid() && tooLarge(announced))
            throw core::ReadError("image larger than the loader accepts");
        const QImage::Format announcedFormat = frame ? QImage::Format_ARGB32 : reader.imageFormat();
        std::uint64_t needed = 0;
        if (announced.isValid()) {
            needed = neededBytes(file.size(), announced, announcedFormat);
            core::requireImageMemory(needed);
        }
        try {
            QImage image;
            const int tiffWarningsBefore = messages.tiffWarnings();
            if (!reader.read(&image) || image.isNull()) {
                if (messages.toldOfMemory()
                        || (announced.isValid() && !couldAllocate(needed - file.size())))
                    throw std::bad_alloc();
                throw core::ReadError("the reader does not accept the file");
            }
            needed = neededBytes(file.size(), image.size(), image.format());
            // Whatever the reader made of an allocation that failed, it is not the file.
            if (messages.toldOfMemory())
                throw std::bad_alloc();
            refuseWhatTheReaderInvented(format, device, messages, tiffWarningsBefore);
            if (tooLarge(image.size()))
                throw core::ReadError("image larger than the loader accepts");
            core::Bitmap bitmap = toBitmap(image, reader.transformation());
            if (frame)
                paintCanvas(bitmap, *frame);
            return bitmap;
        } catch (const std::bad_alloc &) {
            // The reader's image is freed by now.
            throw core::imageAllocationFailed(needed, core::memoryProbe().figures().usable());
        }
    }

    std::optional<core::ImageNeed> need(std::span<const std::uint8_t> head, std::uint64_t fileSize,
            core::ImageFormat format) const override
    {
        // The reader's own messages about a head without its end are no one's business.
        const ReaderMessages messages;
        FileDevice device(head);
        QImageReader reader(&device, QByteArray(core::formatName(format)));
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        if (!size.isValid() || tooLarge(size))
            return std::nullopt;
        return core::ImageNeed{ size.width(), size.height(),
            neededBytes(static_cast<std::size_t>(fileSize), size, reader.imageFormat()) };
    }

private:
    // What the readers let through although they made up pixels, as they tell it.
    static void refuseWhatTheReaderInvented(core::ImageFormat format, const FileDevice &device,
            const ReaderMessages &messages, int tiffWarningsBefore)
    {
        // The JPEG reader pads data that ends early with an invented end, and only warns about
        // data it could not decode.
        if (format == core::ImageFormat::Jpeg && device.readPastEnd())
            throw core::ReadError("the file ends before its image does");
        if (format == core::ImageFormat::Jpeg && messages.qtMessages() > 0)
            throw core::ReadError("corrupt JPEG data");
        // libtiff only warns of image data it could not decode (a JPEG strip that ends early
        // reads grey); its warnings before, about the file's tags, are harmless.
        if (format == core::ImageFormat::Tiff && messages.tiffErrors() > 0)
            throw core::ReadError("TIFF: the reader reported an error");
        if (format == core::ImageFormat::Tiff && messages.tiffWarnings() > tiffWarningsBefore)
            throw core::ReadError("TIFF: the reader warned about the image data");
    }
};

} // namespace

const core::ImageDecoder &imageDecoder()
{
    static const QtImageDecoder decoder;
    return decoder;
}

void installImageDecoder(core::CoreState &state)
{
    state.imageDecoder = &imageDecoder();
}

} // namespace platform
