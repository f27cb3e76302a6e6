// What the PNG, TIFF, Netpbm and JPEG readers would let through with pixels of their own
// making, refused, beside the files next to them that load as they are.

#include "decoded_images.h"
#include "image_fixtures.h"

#include "core/errors.h"
#include "core/image_formats.h"
#include "platform/image_decoder.h"
#include "platform/jpeg_check.h"
#include "support/files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using image_fixtures::bytesOf;
using image_fixtures::pngFile;
using image_fixtures::PngLayout;
using image_fixtures::written;
using image_fixtures::zlibStream;

using image_fixtures::decoded;
using image_fixtures::reds;
using image_fixtures::refusal;

// PNG rows of indices, each behind its filter byte, filtered as the byte says (a byte to a
// pixel, so the byte to the left is the one before).
QByteArray filteredRows(
        const std::vector<std::vector<std::uint8_t>> &rows, const std::vector<int> &filters)
{
    QByteArray raw;
    std::vector<std::uint8_t> above(rows.front().size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::uint8_t> &row = rows[r];
        raw.append(static_cast<char>(filters[r]));
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int left = i > 0 ? row[i - 1] : 0;
            const int up = above[i];
            const int upLeft = i > 0 ? above[i - 1] : 0;
            int predicted = 0;
            switch (filters[r]) {
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4: {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left);
                const int pb = std::abs(p - up);
                const int pc = std::abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default:
                break;
            }
            raw.append(static_cast<char>((row[i] - predicted) & 0xFF));
        }
        above = row;
    }
    return raw;
}

PngLayout paletteLayout(std::uint32_t width, std::uint32_t height, int entries, int bitDepth = 8)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitDepth = bitDepth;
    layout.colourType = 3;
    layout.palette = image_fixtures::greyPalette(entries);
    return layout;
}

// The reader reads an index beyond the palette as a colour of its own (here the first entry's).
TEST(PngCheck, anIndexBeyondThePaletteIsRefusedUnderEveryFilter)
{
    const std::string beyond = "PNG: a pixel's colour index lies beyond the palette";
    const std::vector<std::vector<std::uint8_t>> inside = { { 0, 1, 2, 3 }, { 3, 2, 1, 0 },
        { 1, 3, 0, 2 }, { 2, 2, 3, 1 }, { 0, 0, 1, 1 } };
    std::vector<std::vector<std::uint8_t>> outside = inside;
    outside[4][3] = 4;
    const std::vector<int> everyFilter = { 0, 1, 2, 3, 4 };
    const std::vector<int> paethLast = { 1, 2, 3, 0, 4 };
    for (const std::vector<int> &filters : { everyFilter, paethLast }) {
        SCOPED_TRACE(filters.front());
        const QByteArray good =
                pngFile(paletteLayout(4, 5, 4), zlibStream(filteredRows(inside, filters)));
        ASSERT_EQ(refusal(good), "accepted");
        std::vector<int> greys;
        for (const auto &row : inside)
            greys.insert(greys.end(), row.begin(), row.end());
        EXPECT_EQ(reds(decoded(good)), greys);
        EXPECT_EQ(refusal(pngFile(
                          paletteLayout(4, 5, 4), zlibStream(filteredRows(outside, filters)))),
                beyond);
    }
}

TEST(PngCheck, packedIndicesAreReadAsTheyArePacked)
{
    const std::string beyond = "PNG: a pixel's colour index lies beyond the palette";
    const struct
    {
        const char *name;
        PngLayout layout;
        QByteArray raw;
        std::string outcome;
    } cases[] = {
        // 3 pixels of 2 bits: the last two bits of the byte are padding, whatever they hold.
        { "2 bits, padding set", paletteLayout(3, 1, 3, 2), QByteArray("\x00\x1B", 2), "accepted" },
        { "2 bits, the third pixel 3 of 3 entries", paletteLayout(3, 1, 3, 2),
                QByteArray("\x00\x1C", 2), beyond },
        { "1 bit, one entry", paletteLayout(9, 1, 1, 1), QByteArray("\x00\x00\x7F", 3),
                "accepted" },
        { "1 bit, the ninth pixel 1 of one entry", paletteLayout(9, 1, 1, 1),
                QByteArray("\x00\x00\x80", 3), beyond },
        { "4 bits, 15 of 16 entries", paletteLayout(2, 1, 16, 4), QByteArray("\x00\xFE", 2),
                "accepted" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(pngFile(c.layout, zlibStream(c.raw))), c.outcome);
    }
}

TEST(PngCheck, anInterlacedPaletteImageIsCheckedPassByPass)
{
    PngLayout layout = paletteLayout(3, 3, 2, 8);
    layout.interlaced = true;
    // Adam7 of 3 x 3: pass 1 (0,0); pass 4 (2,0); pass 5 (0,2), (2,2); pass 6 (1,0) and, a
    // row of its own, (1,2); pass 7 row 1: three pixels. Each row behind its filter byte 0.
    const QByteArray good("\x00\x01"
                          "\x00\x00"
                          "\x00\x01\x00"
                          "\x00\x01\x00\x01"
                          "\x00\x00\x01\x00",
            15);
    EXPECT_EQ(refusal(pngFile(layout, zlibStream(good))), "accepted");
    QByteArray bad = good;
    bad[13] = 2; // the middle pixel of the last pass
    EXPECT_EQ(refusal(pngFile(layout, zlibStream(bad))),
            "PNG: a pixel's colour index lies beyond the palette");
}

// Incompressible pixels stored in zlib's blocks make image data a little larger than the raw
// rows. The check takes image data up to libpng's own bound for it, to the byte.
TEST(PngCheck, imageDataLargerThanTheRowsLoadsUpToTheReadersLimit)
{
    const std::uint32_t width = 3000;
    const std::uint32_t height = 2700; // raw rows above the 8,000,000 bytes of any chunk
    QByteArray raw(qsizetype(height) * (width + 1), '\0');
    std::uint32_t state = 1;
    for (qsizetype at = 0; at < raw.size(); ++at) {
        state = state * 1664525u + 1013904223u;
        if (at % (width + 1) != 0) // not the filter byte
            raw[at] = static_cast<char>(state >> 24);
    }
    PngLayout grey;
    grey.width = width;
    grey.height = height;
    const QByteArray stored = zlibStream(raw, 0);
    ASSERT_GT(stored.size(), raw.size());
    EXPECT_EQ(
            decoded(pngFile(grey, stored)).red(2999, 2699), static_cast<std::uint8_t>(raw.back()));
    // The bound: a byte a pixel and a filter byte a row, 6, and 5 for every stored block of a
    // row and one more; what follows the stream's end is ignored, by the reader as by the check.
    const qsizetype limit = qsizetype(height) * (width + 1) + 6 + 5 * (height + 1);
    const QByteArray atLimit = stored + QByteArray(limit - stored.size(), '\0');
    EXPECT_EQ(refusal(pngFile(grey, atLimit)), "accepted");
    EXPECT_EQ(refusal(pngFile(grey, atLimit + '\0')), "PNG: image data chunk too large");
}

// A TIFF written by libtiff, 8-bit grey, one strip; rows of a checkerboard of 30 and 220.
QByteArray tiffFile(int width, int height, int compression)
{
    const testing_support::ScratchFolder folder;
    const std::string path = folder / "image.tif";
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = (x / 8 + y / 8) % 2 != 0 ? 30 : 220;
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tiff);
    const std::vector<std::uint8_t> bytes = testing_support::fileBytes(path);
    return QByteArray(
            reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The little-endian file with the value of the directory entry of tag replaced by value (a
// count of one, held in the entry itself).
QByteArray withTagValue(QByteArray tiff, int tag, std::uint32_t value)
{
    auto u16 = [&tiff](qsizetype at) {
        return static_cast<std::uint8_t>(tiff[at]) | (static_cast<std::uint8_t>(tiff[at + 1]) << 8);
    };
    const qsizetype directory = u16(4) | (u16(6) << 16);
    for (int entry = 0; entry < u16(directory); ++entry) {
        const qsizetype at = directory + 2 + 12 * entry;
        if (u16(at) != tag)
            continue;
        const bool shortValue = u16(at + 2) == 3;
        for (int i = 0; i < (shortValue ? 2 : 4); ++i)
            tiff[at + 8 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return tiff;
}

std::uint32_t tagValue(const QByteArray &tiff, int tag)
{
    auto u16 = [&tiff](qsizetype at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(tiff[at])
                | (static_cast<std::uint8_t>(tiff[at + 1]) << 8));
    };
    const qsizetype directory = u16(4) | (u16(6) << 16);
    for (std::uint32_t entry = 0; entry < u16(directory); ++entry) {
        const qsizetype at = directory + 2 + 12 * entry;
        if (u16(at) == static_cast<std::uint32_t>(tag))
            return u16(at + 2) == 3 ? u16(at + 8) : u16(at + 8) | (u16(at + 10) << 16);
    }
    return 0;
}

constexpr int stripByteCounts = 279;

// A JPEG strip that ends early reads grey 128 from where it ends, and libtiff only warns. The
// other codecs refuse a short strip themselves; an uncompressed one whose count is wrong is
// read whole (libtiff warns of the count while it reads the tags, which is harmless).
TEST(TiffCheck, aStripThatTheReaderOnlyWarnsOfIsRefused)
{
    const QByteArray jpeg = tiffFile(64, 64, COMPRESSION_JPEG);
    ASSERT_EQ(refusal(jpeg), "accepted");
    EXPECT_NEAR(decoded(jpeg).red(8, 0), 30, 2);
    const std::uint32_t strip = tagValue(jpeg, stripByteCounts);
    ASSERT_GT(strip, 0u);
    EXPECT_EQ(refusal(withTagValue(jpeg, stripByteCounts, strip / 4)),
            "TIFF: the reader warned about the image data");
    for (const int compression :
            { COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS }) {
        SCOPED_TRACE(compression);
        const QByteArray file = tiffFile(64, 64, compression);
        ASSERT_EQ(refusal(file), "accepted");
        EXPECT_NE(refusal(withTagValue(file, stripByteCounts, tagValue(file, stripByteCounts) / 4)),
                "accepted");
    }
    const QByteArray plain = tiffFile(64, 64, COMPRESSION_NONE);
    const core::Bitmap whole = decoded(withTagValue(plain, stripByteCounts, 1024));
    EXPECT_EQ(reds(whole), reds(decoded(plain)));
}

// A binary Netpbm file: its header text, then the bytes.
QByteArray binary(const char *header, std::initializer_list<int> bytes)
{
    QByteArray file(header);
    for (const int byte : bytes)
        file.append(static_cast<char>(byte));
    return file;
}

// The reader keeps the low bits of a sample above the maximum: 256 reads 0, 300 reads 44, and
// a scaled one wraps too.
TEST(NetpbmCheck, aSampleAboveTheMaximumIsRefused)
{
    const std::string above = "Netpbm: a sample is above the maximum value";
    const struct
    {
        const char *name;
        QByteArray file;
        std::string outcome;
    } cases[] = {
        { "pgm text, 256 of 255", "P2\n3 1\n255\n0 256 7\n", above },
        { "pgm text, 255 of 255", "P2\n3 1\n255\n0 255 7\n", "accepted" },
        { "pgm text, 101 of 100", "P2\n2 1\n100\n0 101\n", above },
        { "ppm text, 300 of 255", "P3\n1 1\n255\n300 0 0\n", above },
        { "pbm text, a bit of 2", "P1\n3 1\n0 1 2\n", above },
        { "pbm text, bits run together", "P1\n3 1\n011\n", above },
        { "pgm text, comments among the samples", "P2\n2 1\n# a\n9\n3 # b\n4\n", "accepted" },
        { "pgm text, a letter for a sample", "P2\n2 1\n9\n3 x\n", "Netpbm: a sample is no number" },
        { "pgm text, no blank at the end", "P2\n1 1\n9\n3",
                "Netpbm: a file in text form must "
                "end with a blank, or its last number "
                "may be cut" },
        { "pgm, 200 of 100", binary("P5\n3 1\n100\n", { 0, 100, 200 }), above },
        { "pgm, 100 of 100", binary("P5\n3 1\n100\n", { 0, 100, 50 }), "accepted" },
        { "ppm, 101 of 100", binary("P6\n1 1\n100\n", { 100, 101, 0 }), above },
        { "pgm 16 bits, 2000 of 1000", binary("P5\n2 1\n1000\n", { 3, 0xE8, 7, 0xD0 }), above },
        { "pgm 16 bits, 1000 of 1000", binary("P5\n2 1\n1000\n", { 3, 0xE8, 0, 0 }), "accepted" },
        { "pgm, a comment after the maximum", binary("P5\n1 1\n100#c\n", { 101 }), above },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.file), c.outcome);
    }
}

// A JPEG with the given start-of-scan segment repeated after its last one, count times.
QByteArray withScansRepeated(const QByteArray &jpeg, int count)
{
    const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    const QByteArray segment = jpeg.mid(scan, end - scan);
    return jpeg.left(end) + segment.repeated(count) + jpeg.mid(end);
}

// Each scan of a progressive file is decoded over the whole image, so the scans bound the time
// a load takes. A progressive file as an encoder writes it loads; one of more scans than the
// bound is refused before the reader decodes any, one at the bound goes to the reader.
TEST(JpegCheck, moreScansThanTheBoundAreRefusedBeforeDecoding)
{
    QImage image(16, 16, QImage::Format_Grayscale8);
    image.fill(90);
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(image));
    }
    const int scans = static_cast<int>(progressive.count("\xFF\xDA"));
    ASSERT_GT(scans, 1);
    EXPECT_EQ(refusal(progressive), "accepted");
    const std::string tooMany =
            "JPEG: more than " + std::to_string(platform::maxJpegScans) + " scans";
    EXPECT_NE(refusal(withScansRepeated(progressive, platform::maxJpegScans - scans)), tooMany);
    EXPECT_EQ(refusal(withScansRepeated(progressive, platform::maxJpegScans - scans + 1)), tooMany);
}

} // namespace
