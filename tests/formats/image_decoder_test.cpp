#include "decoded_images.h"
#include "image_fixtures.h"

#include "core/bmp_decoder.h"
#include "core/errors.h"
#include "core/image_formats.h"
#include "core/loading.h"
#include "core/memory_budget.h"
#include "platform/image_decoder.h"
#include "support/fake_memory.h"
#include "support/files.h"
#include "support/scratch_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using image_fixtures::bytesOf;
using image_fixtures::pngChunk;
using image_fixtures::written;
using Bytes = std::vector<std::uint8_t>;

using image_fixtures::decoded;
using image_fixtures::reds;
using image_fixtures::refusal;

std::vector<int> redsOf(const QImage &image)
{
    std::vector<int> values;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            values.push_back(qRed(image.pixel(column, row)));
    return values;
}

// A 5 x 3 image whose pixel (c, r) has red 40 * r + 17 * c + 3, and other greens and blues.
QImage colourful()
{
    QImage image(5, 3, QImage::Format_RGB32);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            image.setPixel(column, row, qRgb(40 * row + 17 * column + 3, 255 - column, 7 * row));
    return image;
}

struct FormatCase
{
    const char *name;
    core::ImageFormat format;
    QByteArray file;
    std::vector<int> greys;
};

// One small file per format with the grey values it holds.
std::vector<FormatCase> formatCases()
{
    const QImage image = colourful();
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QImage mono(4, 2, QImage::Format_Mono);
    mono.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    for (int i = 0; i < 8; ++i)
        mono.setPixel(i % 4, i / 4, (i * 3 / 2) % 2);
    // JPEG keeps flat 8 x 8 blocks exactly at the highest quality.
    QImage blocks(16, 8, QImage::Format_RGB32);
    blocks.fill(qRgb(100, 100, 100));
    for (int row = 0; row < 8; ++row)
        for (int column = 8; column < 16; ++column)
            blocks.setPixel(column, row, qRgb(220, 220, 220));
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 15; ++i)
        indices.push_back(static_cast<std::uint8_t>(i * 16 + 5));
    return {
        { "png", core::ImageFormat::Png, written(image, "png"), redsOf(image) },
        { "jpeg", core::ImageFormat::Jpeg, written(blocks, "jpeg", 100), redsOf(blocks) },
        { "gif", core::ImageFormat::Gif, image_fixtures::gif(5, 3, { indices }),
                std::vector<int>(indices.begin(), indices.end()) },
        { "tiff", core::ImageFormat::Tiff, written(image, "tiff"), redsOf(image) },
        { "webp lossless", core::ImageFormat::WebP, written(image, "webp", 100), redsOf(image) },
        { "pbm", core::ImageFormat::Pbm, written(mono, "pbm"), redsOf(mono) },
        { "pgm", core::ImageFormat::Pgm, written(grey, "pgm"), redsOf(grey) },
        { "ppm", core::ImageFormat::Ppm, written(image, "ppm"), redsOf(image) },
        { "pbm text", core::ImageFormat::Pbm, "P1\n3 2\n0 1 0\n1 1 0\n",
                { 255, 0, 255, 0, 0, 255 } },
        { "pgm text", core::ImageFormat::Pgm, "P2\n2 2\n255\n0 7\n128 255\n", { 0, 7, 128, 255 } },
        { "ppm text", core::ImageFormat::Ppm, "P3\n2 1\n255\n9 1 2 200 0 0\n", { 9, 200 } },
    };
}

TEST(ImageDecoder, eachFormatLoadsToTheGreyValuesOfItsPixels)
{
    for (const FormatCase &c : formatCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytesOf(c.file);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(core::sniffImageFormat(file), c.format);
        EXPECT_EQ(refusal(file), "accepted");
        if (refusal(file) == "accepted") {
            EXPECT_EQ(reds(decoded(file)), c.greys);
        }
    }
}

TEST(ImageDecoder, keepsTheColoursAsTheyAre)
{
    const core::Bitmap bitmap = decoded(bytesOf(written(colourful(), "png")));
    EXPECT_EQ(bitmap.colour(4, 2), core::rgb(40 * 2 + 17 * 4 + 3, 251, 14));
}

// Every file cut short is refused, at any length. A GIF without its last byte alone still holds
// all its pixels: that byte only says that no frame follows. A Netpbm text file without its
// last blank is refused, since a cut inside its last number would look the same.
TEST(ImageDecoder, everyTruncationIsRefused)
{
    for (const FormatCase &c : formatCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytesOf(c.file);
        const std::size_t shortest = c.format == core::ImageFormat::Gif ? 2 : 1;
        for (std::size_t cut = shortest; cut <= file.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_NE(
                    refusal(Bytes(file.begin(), file.end() - static_cast<long>(cut))), "accepted");
        }
    }
}

// Helpers for PNG files made chunk by chunk.
std::uint32_t bigEndian(const QByteArray &bytes, int at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

// A grey 8-bit PNG whose header claims width x height, with the image data of one black pixel.
QByteArray pngClaiming(std::uint32_t width, std::uint32_t height)
{
    QByteArray header;
    for (const std::uint32_t v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(static_cast<char>((v >> shift) & 0xFF));
    header.append("\x08\x00\x00\x00\x00", 5);
    const Bytef raw[2] = { 0, 0 }; // filter byte, pixel
    Bytef packed[64];
    uLongf packedSize = sizeof packed;
    compress(packed, &packedSize, raw, sizeof raw);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
            + pngChunk("IDAT",
                    QByteArray(
                            reinterpret_cast<const char *>(packed), static_cast<int>(packedSize)))
            + pngChunk("IEND", {});
}

Bytes withBytes(const QByteArray &file, int at, const QByteArray &bytes)
{
    QByteArray changed = file;
    changed.replace(at, bytes.size(), bytes);
    return bytesOf(changed);
}

TEST(ImageDecoder, malformedFilesAreRefused)
{
    const QByteArray png = written(colourful(), "png");
    const QByteArray jpeg = written(colourful(), "jpeg");
    const QByteArray gif = image_fixtures::gif(5, 3, { std::vector<std::uint8_t>(15, 9) });
    const QByteArray tiff = written(colourful(), "tiff");
    const QByteArray webp = written(colourful(), "webp", 100);
    const QByteArray pgm = written(colourful().convertToFormat(QImage::Format_Grayscale8), "pgm");
    const int gifCodeSize = 13 + 768 + 8 + 10;
    QByteArray pngBadData = png;
    const int idat = png.indexOf("IDAT");
    pngBadData = pngBadData.left(idat - 4)
            + pngChunk("IDAT", QByteArray(static_cast<int>(bigEndian(png, idat - 4)), '\x55'))
            + pngBadData.mid(idat + 8 + static_cast<int>(bigEndian(png, idat - 4)));
    const struct
    {
        const char *name;
        Bytes file;
    } cases[] = {
        { "png without width", bytesOf(pngClaiming(0, 1)) },
        { "png of image data that does not inflate", bytesOf(pngBadData) },
        { "png of an unknown critical chunk",
                bytesOf(png.left(33) + pngChunk("ABCD", "x") + png.mid(33)) },
        { "png without header", bytesOf(png.left(8) + png.mid(33)) },
        { "jpeg with its first segment wiped out", withBytes(jpeg, 4, QByteArray(40, '\xA5')) },
        { "jpeg of corrupt image data", withBytes(jpeg, jpeg.size() - 60, QByteArray(40, '\x00')) },
        { "gif of a code size beyond the limit", withBytes(gif, gifCodeSize, "\x0F") },
        { "gif whose frame is no image descriptor", withBytes(gif, gifCodeSize - 10, "\x55") },
        { "tiff whose directory lies past the end",
                withBytes(tiff, 4, QByteArray("\x00\xFF\xFF\x7F", 4)) },
        { "webp whose image chunk is garbage", withBytes(webp, 20, QByteArray(12, '\x5A')) },
        { "pgm of width minus 5", bytesOf(QByteArray("P5\n-5 3\n255\n") + QByteArray(15, 'a')) },
        { "pgm of maximum value 0", bytesOf(QByteArray("P5\n5 3\n0\n") + QByteArray(15, 'a')) },
        { "ppm text of a letter for a number", bytesOf("P3\n1 1\n255\n1 x 3\n") },
        { "pgm with the pixels cut off", bytesOf(pgm.left(pgm.size() - 15)) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(refusal(c.file), "accepted");
    }
    // The signature of each format followed by bytes that are no image.
    for (const FormatCase &c : formatCases()) {
        SCOPED_TRACE(c.name);
        Bytes garbage = bytesOf(c.file.left(3));
        for (int i = 0; i < 64; ++i)
            garbage.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 37)));
        EXPECT_NE(refusal(garbage), "accepted");
    }
}

// One flipped bit anywhere in the PNG's chunks breaks its checksum.
TEST(ImageDecoder, aPngWithAnyFlippedBitIsRefused)
{
    const Bytes file = bytesOf(written(colourful(), "png"));
    for (std::size_t at = 8; at < file.size(); ++at) {
        SCOPED_TRACE(at);
        Bytes flipped = file;
        flipped[at] ^= 0x10;
        EXPECT_NE(refusal(flipped), "accepted");
    }
}

TEST(ImageDecoder, aSixteenBitPngScalesEachChannelTo255AsQtConverts)
{
    QImage deep(4, 1, QImage::Format_Grayscale16);
    const std::uint16_t levels[] = { 0, 0x8080, 0x80FF, 0xFFFF };
    for (int column = 0; column < 4; ++column)
        reinterpret_cast<std::uint16_t *>(deep.scanLine(0))[column] = levels[column];
    const QByteArray file = written(deep, "png");
    ASSERT_EQ(static_cast<std::uint8_t>(file[24]), 16); // bit depth in the header
    EXPECT_EQ(reds(decoded(bytesOf(file))), redsOf(deep.convertToFormat(QImage::Format_RGB888)));
    EXPECT_EQ(reds(decoded(bytesOf(file))), (std::vector<int>{ 0, 128, 128, 255 }));
}

// A transparent pixel counts by its colour, in 8 and 16 bits per channel.
TEST(ImageDecoder, alphaIsIgnored)
{
    for (const QImage::Format format : { QImage::Format_ARGB32, QImage::Format_RGBA64 }) {
        SCOPED_TRACE(format);
        QImage image(3, 1, format);
        image.setPixelColor(0, 0, QColor(200, 10, 10, 0));
        image.setPixelColor(1, 0, QColor(60, 10, 10, 128));
        image.setPixelColor(2, 0, QColor(30, 10, 10, 255));
        EXPECT_EQ(reds(decoded(bytesOf(written(image, "png")))), (std::vector<int>{ 200, 60, 30 }));
    }
}

TEST(ImageDecoder, anAnimatedGifGivesItsFirstFrame)
{
    const QByteArray file = image_fixtures::gif(2, 2, { { 10, 20, 30, 40 }, { 50, 60, 70, 80 } });
    EXPECT_EQ(reds(decoded(bytesOf(file))), (std::vector<int>{ 10, 20, 30, 40 }));
}

TEST(ImageDecoder, aPngHeaderClaimingMorePixelsThanTheLoaderTakesIsRefusedFirst)
{
    // 16385 x 16384 is one row more than the largest image.
    EXPECT_EQ(refusal(bytesOf(pngClaiming(16385, 16384))),
            "PNG: image larger than the loader accepts");
    EXPECT_EQ(refusal(bytesOf(pngClaiming(1000000, 1000000))),
            "PNG: image larger than the loader accepts");
    // The largest passes the header and fails only on its missing data.
    EXPECT_EQ(refusal(bytesOf(pngClaiming(16384, 16384))),
            "PNG: image data ends before the image does");
    EXPECT_EQ(refusal(bytesOf(pngClaiming(1, 1))), "accepted");
}

// Before the reader allocates anything: the file, the reader's image at its pixel format and
// the bitmap must fit in what the process may use (a GIF's screen, not its frame, counts).
TEST(ImageDecoder, anImageThatDoesNotFitIsRefusedBeforeTheReaderReadsIt)
{
    testing_support::FakeMemory memory(100ull << 20);
    QImage grey(1000, 1000, QImage::Format_Grayscale8);
    grey.fill(0);
    QImage large(5000, 5000, QImage::Format_Grayscale8);
    large.fill(0);
    image_fixtures::GifLayout screen;
    screen.screenWidth = screen.screenHeight = 4000;
    const struct
    {
        const char *name;
        QByteArray file;
        const char *needs;
    } cases[] = {
        // 1 byte and 4 a pixel of 5000 x 5000.
        { "grey png", written(large, "png"), "120" },
        // 4 bytes and 4 a pixel of 4000 x 4000, around one pixel.
        { "gif", image_fixtures::gifFile(screen, image_fixtures::lzwImageData({ 9 }, 8)), "123" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decoded(bytesOf(c.file));
            ADD_FAILURE() << "decoded";
        } catch (const core::MemoryError &error) {
            EXPECT_EQ(error.what(),
                    "Nincs elég memória: a képhez kb. " + std::string(c.needs)
                            + " MiB kell, de csak 100 MiB áll rendelkezésre. Semmi sem "
                              "változott.");
        }
    }
    memory.set.available = 200ull << 20;
    EXPECT_EQ(refusal(bytesOf(written(grey, "png"))), "accepted");
}

TEST(ImageDecoder, aNetpbmHeaderClaimingTooManyPixelsIsRefused)
{
    EXPECT_EQ(refusal(bytesOf(QByteArray("P5\n16385 16384\n255\n"))),
            "image larger than the loader accepts");
}

// Writes the bytes under the name in the folder; gives the path.
std::string saved(
        const testing_support::ScratchFolder &folder, const char *name, const QByteArray &bytes)
{
    const std::string path = folder / name;
    testing_support::writeText(path, bytes.toStdString());
    return path;
}

// The name says nothing: the first bytes choose the reader.
TEST(ImageDecoder, theSignatureChoosesTheReaderNotTheName)
{
    const testing_support::ScratchFolder folder;
    const QImage image = colourful();
    const std::string pngAsBmp = saved(folder, "photo.bmp", written(image, "png"));
    const std::string bmpAsPng = saved(folder, "scan.png", written(image, "bmp"));
    const std::string jpegAsTxt = saved(folder, "SCAN.TXT", written(image, "jpeg"));
    for (const std::string &path : { pngAsBmp, bmpAsPng }) {
        SCOPED_TRACE(path);
        const std::optional<core::Bitmap> bitmap =
                core::readBitmap(path, &platform::imageDecoder());
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(reds(*bitmap), redsOf(image));
    }
    EXPECT_TRUE(core::readBitmap(jpegAsTxt, &platform::imageDecoder()));
    // Without the decoder only the .bmp loads, as before.
    EXPECT_TRUE(core::readBitmap(bmpAsPng));
    EXPECT_FALSE(core::readBitmap(pngAsBmp));
}

TEST(ImageDecoder, installingItMakesAStateLoadEveryFormat)
{
    core::CoreState state;
    EXPECT_EQ(state.imageDecoder, nullptr);
    platform::installImageDecoder(state);
    EXPECT_EQ(state.imageDecoder, &platform::imageDecoder());
}

// Runs f with standard error going to a file; gives what was written there.
template <typename F> std::string standardErrorOf(F f)
{
    std::fflush(stderr);
    FILE *capture = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(capture);
    return text;
}

TEST(ImageDecoder, whatTheReadersSayAboutBadFilesNeverReachesStandardError)
{
    const std::string said = standardErrorOf([] {
        for (const FormatCase &c : formatCases()) {
            const Bytes file = bytesOf(c.file);
            for (std::size_t cut = 1; cut < file.size(); cut += 7)
                refusal(Bytes(file.begin(), file.end() - static_cast<long>(cut)));
            Bytes flipped = file;
            for (std::size_t at = 8; at < flipped.size(); at += 5)
                flipped[at] ^= 0x5A;
            refusal(flipped);
        }
    });
    EXPECT_EQ(said, "");
    // Messages outside a decoding still pass.
    const std::string passed = standardErrorOf([] { qWarning("a warning of the program's own"); });
    EXPECT_NE(passed.find("a warning of the program's own"), std::string::npos);
}

} // namespace
