#include "image_decoder.h"

#include "png_check.h"

#include "core/bmp_decoder.h"
#include "core/errors.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform {

namespace {

// Messages of the readers at work on this thread, counted rather than shown.
thread_local int readingDepth = 0;
thread_local int readerMessageCount = 0;
std::atomic<QtMessageHandler> previousHandler = nullptr;

void dropReaderMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (readingDepth > 0) {
        ++readerMessageCount;
        return;
    }
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

// While it lives, what Qt's readers say on this thread is counted and kept off standard error.
class ReaderMessages
{
public:
    ReaderMessages() : m_before(readerMessageCount) { ++readingDepth; }
    ~ReaderMessages() { --readingDepth; }
    ReaderMessages(const ReaderMessages &) = delete;
    ReaderMessages &operator=(const ReaderMessages &) = delete;
    int count() const { return readerMessageCount - m_before; }

private:
    int m_before;
};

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

// Whether the file holds the whole data of the first frame of a GIF, up to the empty block
// that ends it: the reader makes up the rest of a frame whose data breaks off.
bool holdsFirstGifFrame(std::span<const std::uint8_t> file)
{
    std::size_t at = 13; // signature and screen descriptor
    if (file.size() < at)
        return false;
    auto paletteBytes = [](std::uint8_t flags) {
        return (flags & 0x80) != 0 ? std::size_t(3) << ((flags & 7) + 1) : 0;
    };
    at += paletteBytes(file[10]);
    // Sub-blocks from at, each its size and then its bytes, up to the empty one.
    auto skipBlocks = [&file](std::size_t &at) {
        while (at < file.size() && file[at] != 0)
            at += 1 + std::size_t(file[at]);
        if (at >= file.size())
            return false;
        ++at;
        return true;
    };
    while (at < file.size()) {
        switch (file[at]) {
        case 0x21: // extension: its label, then sub-blocks
            at += 2;
            if (!skipBlocks(at))
                return false;
            break;
        case 0x2C: // image: descriptor, its own palette, code size, sub-blocks
            if (file.size() - at < 11)
                return false;
            at += 10 + paletteBytes(file[at + 9]) + 1;
            return skipBlocks(at);
        default:
            return false;
        }
    }
    return false;
}

// A Netpbm file in text form whose last number runs to the very end may have been cut inside
// it, which the reader cannot tell: such a file must end with a blank.
bool mayEndInsideANumber(std::span<const std::uint8_t> file)
{
    if (file.size() < 2 || (file[1] != '1' && file[1] != '2' && file[1] != '3'))
        return false;
    const std::uint8_t last = file.back();
    return !(last == ' ' || last == '\t' || last == '\n' || last == '\r' || last == '\v'
            || last == '\f');
}

bool tooLarge(const QSize &size)
{
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height())
            > core::maxBitmapPixels;
}

// The pixels as Qt converts them to 8-bit RGB, a band of rows at a time, so that no second
// copy of the whole image is made.
core::Bitmap toBitmap(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    core::Bitmap bitmap(width, height);
    constexpr int bandRows = 64;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        QImage band(image.constScanLine(top), width, rows, image.bytesPerLine(), image.format());
        band.setColorTable(image.colorTable());
        const QImage rgb = band.convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull())
            throw core::ReadError("out of memory");
        for (int row = 0; row < rows; ++row) {
            const uchar *line = rgb.constScanLine(row);
            core::Colour *out = bitmap.data() + static_cast<std::size_t>(top + row) * width;
            for (int column = 0; column < width; ++column, line += 3)
                out[column] = core::rgb(line[0], line[1], line[2]);
        }
    }
    return bitmap;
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
        previousHandler = qInstallMessageHandler(dropReaderMessages);
        // libtiff's default handlers print what it finds wrong with a file; without any it is
        // silent, and the reader refuses the file all the same.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    }

    core::Bitmap decode(std::span<const std::uint8_t> file, core::ImageFormat format) const override
    {
        // The PNG reader prints its errors itself; only a file it reads without one reaches it.
        if (format == core::ImageFormat::Png)
            checkPng(file);
        // The GIF reader makes up the rest of a frame whose data ends early.
        if (format == core::ImageFormat::Gif && !holdsFirstGifFrame(file))
            throw core::ReadError("the file ends before its first frame does");
        const bool netpbm = format == core::ImageFormat::Pbm || format == core::ImageFormat::Pgm
                || format == core::ImageFormat::Ppm;
        if (netpbm && mayEndInsideANumber(file))
            throw core::ReadError("the file may end inside a number");
        const ReaderMessages messages;
        FileDevice device(file);
        QImageReader reader(&device, QByteArray(core::formatName(format)));
        // The image the way viewers show it: a photo's orientation tag is followed.
        reader.setAutoTransform(true);
        const QSize announced = reader.size();
        if (announced.isValid() && tooLarge(announced))
            throw core::ReadError("image larger than the loader accepts");
        QImage image;
        if (!reader.read(&image) || image.isNull())
            throw core::ReadError("the reader does not accept the file");
        // The JPEG reader pads data that ends early with an invented end, and only warns about
        // data it could not decode.
        if (format == core::ImageFormat::Jpeg && device.readPastEnd())
            throw core::ReadError("the file ends before its image does");
        if (format == core::ImageFormat::Jpeg && messages.count() > 0)
            throw core::ReadError("corrupt JPEG data");
        if (tooLarge(image.size()))
            throw core::ReadError("image larger than the loader accepts");
        return toBitmap(image);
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
