#include "core/bmp_decoder.h"
#include "core/errors.h"
#include "support/bmp_writer.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testing_support::Bytes;

std::string suitePath(const std::string &relative)
{
    return std::string(BMPSUITE_DIR) + "/" + relative;
}

// reference.tsv: each .bmp of the suite with its reference PNGs, the primary rendering first.
const std::map<std::string, std::vector<std::string>> &referenceTable()
{
    static const std::map<std::string, std::vector<std::string>> table = [] {
        std::map<std::string, std::vector<std::string>> result;
        std::ifstream in(suitePath("reference.tsv"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const auto tab = line.find('\t');
            std::vector<std::string> pngs;
            std::stringstream list(tab == std::string::npos ? "" : line.substr(tab + 1));
            for (std::string png; std::getline(list, png, ',');)
                if (!png.empty())
                    pngs.push_back(png);
            result[line.substr(0, tab)] = pngs;
        }
        return result;
    }();
    return table;
}

// The .bmp files of one folder of the suite, as "folder/name", sorted.
std::set<std::string> suiteFiles(const std::string &folder)
{
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(suitePath(folder)))
        if (entry.path().extension() == ".bmp")
            files.insert(folder + "/" + entry.path().filename().string());
    return files;
}

core::Bitmap readSuiteFile(const std::string &relative)
{
    return core::readBmpFile(suitePath(relative));
}

// How a decoded red channel is held against a reference rendering.
enum class Match {
    exact, // every pixel
    opaque, // pixels the rendering makes fully transparent show no colour, so they are skipped
    withinOneStep, // a wide channel made from a finer original than the 8-bit reference
};

// Size, and the red of every pixel against the reference PNG at the same place.
testing::AssertionResult redMatches(
        const core::Bitmap &bitmap, const std::string &png, Match match = Match::exact)
{
    QImage image;
    if (!image.load(QString::fromStdString(suitePath(png))))
        return testing::AssertionFailure() << "cannot load " << png;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.width() != bitmap.width() || image.height() != bitmap.height())
        return testing::AssertionFailure()
                << "size " << bitmap.width() << " x " << bitmap.height() << ", " << png << " is "
                << image.width() << " x " << image.height();
    int mismatches = 0;
    int compared = 0;
    std::ostringstream first;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (match == Match::opaque && qAlpha(pixel) == 0)
                continue;
            ++compared;
            const int expected = qRed(pixel);
            const int difference = std::abs(bitmap.red(x, y) - expected);
            if (difference > (match == Match::withinOneStep ? 1 : 0) && mismatches++ == 0)
                first << " first at (" << x << ", " << y << "): red " << bitmap.red(x, y) << ", "
                      << png << " has " << expected;
        }
    if (mismatches != 0)
        return testing::AssertionFailure() << mismatches << " pixels differ;" << first.str();
    if (compared < bitmap.width() * bitmap.height() / 2)
        return testing::AssertionFailure() << "only " << compared << " pixels compared";
    return testing::AssertionSuccess();
}

testing::AssertionResult samePixels(const core::Bitmap &a, const core::Bitmap &b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return testing::AssertionFailure() << "sizes differ";
    const std::size_t count = std::size_t(a.width()) * std::size_t(a.height());
    if (!std::equal(a.data(), a.data() + count, b.data()))
        return testing::AssertionFailure() << "pixels differ";
    return testing::AssertionSuccess();
}

testing::AssertionResult refusedWith(
        const std::function<core::Bitmap()> &decode, const std::string &fragment)
{
    try {
        const core::Bitmap bitmap = decode();
        return testing::AssertionFailure()
                << "loaded as " << bitmap.width() << " x " << bitmap.height();
    } catch (const core::ReadError &error) {
        if (std::string(error.what()).find(fragment) == std::string::npos)
            return testing::AssertionFailure()
                    << "refused with \"" << error.what() << "\", expected \"" << fragment << "\"";
        return testing::AssertionSuccess();
    }
}

enum class Outcome { Loads, Refused };

// One file of bad/ or questionable/: what the loader does with it and why. A file that
// loads is compared with reference (empty: only loaded twice); a refused one names a
// fragment of the reason.
struct SuiteCase
{
    const char *file;
    Outcome outcome;
    const char *expected; // Loads: the reference PNG; Refused: part of the message
    const char *why;
    Match match = Match::exact;
};

void checkSuiteCase(const SuiteCase &c)
{
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    if (c.outcome == Outcome::Refused) {
        EXPECT_TRUE(refusedWith([&] { return readSuiteFile(c.file); }, c.expected));
        return;
    }
    core::Bitmap first;
    ASSERT_NO_THROW(first = readSuiteFile(c.file));
    EXPECT_TRUE(samePixels(first, readSuiteFile(c.file))) << "second decoding";
    // Where the suite names renderings, the expected one must be among them.
    const auto listed = referenceTable().find(c.file);
    ASSERT_NE(listed, referenceTable().end());
    if (!listed->second.empty()) {
        EXPECT_NE(std::find(listed->second.begin(), listed->second.end(), c.expected),
                listed->second.end())
                << c.expected << " is not a rendering the suite gives for this file";
    }
    EXPECT_TRUE(redMatches(first, c.expected, c.match));
}

void checkTableCoversFolder(const std::vector<SuiteCase> &table, const std::string &folder)
{
    std::set<std::string> listed;
    for (const SuiteCase &c : table)
        EXPECT_TRUE(listed.insert(c.file).second) << c.file << " listed twice";
    EXPECT_EQ(listed, suiteFiles(folder));
}

TEST(BmpSuite, everyGoodFileMatchesItsReference)
{
    // The squashed image is compared with its raw pixel grid, not with the stretched view.
    const std::map<std::string, std::string> rawGrid = { { "good/pal8nonsquare.bmp",
            "reference/pal8nonsquare-e.png" } };
    const std::set<std::string> files = suiteFiles("good");
    ASSERT_FALSE(files.empty());
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const auto listed = referenceTable().find(file);
        ASSERT_NE(listed, referenceTable().end());
        ASSERT_FALSE(listed->second.empty());
        const auto raw = rawGrid.find(file);
        const std::string png = raw != rawGrid.end() ? raw->second : listed->second.front();
        core::Bitmap bitmap;
        ASSERT_NO_THROW(bitmap = readSuiteFile(file));
        EXPECT_TRUE(redMatches(bitmap, png));
        EXPECT_TRUE(samePixels(bitmap, readSuiteFile(file))) << "second decoding";
    }
}

TEST(BmpSuite, badFiles)
{
    constexpr auto Loads = Outcome::Loads;
    constexpr auto Refused = Outcome::Refused;
    const std::vector<SuiteCase> table = {
        { "bad/badbitcount.bmp", Refused, "bits per pixel", "30000 bits per pixel" },
        // The files that load carry the pixels of good/pal1.bmp, or have their own rendering.
        { "bad/badbitssize.bmp", Loads, "reference/pal1.png",
                "the image-size field is not used for uncompressed rows" },
        { "bad/baddens1.bmp", Loads, "reference/pal1.png", "densities are not used" },
        { "bad/baddens2.bmp", Loads, "reference/pal1.png", "densities are not used" },
        { "bad/badfilesize.bmp", Loads, "reference/pal1.png",
                "the file-size field is not used; the real size is" },
        { "bad/badheadersize.bmp", Refused, "info header size", "no header is 66 bytes long" },
        { "bad/badpalettesize.bmp", Refused, "palette does not fit",
                "declared colour count far beyond the file" },
        { "bad/badplanes.bmp", Refused, "planes", "planes must be 1" },
        { "bad/badrle.bmp", Refused, "past the image", "runs run off the row" },
        { "bad/badrle4.bmp", Refused, "past the image", "runs run off the row" },
        { "bad/badrle4bis.bmp", Refused, "past the image", "runs run off the row" },
        { "bad/badrle4ter.bmp", Refused, "past the image", "runs run off the row" },
        { "bad/badrlebis.bmp", Refused, "past the image", "runs run off the row" },
        { "bad/badrleter.bmp", Refused, "past the image", "runs run off the row" },
        { "bad/badwidth.bmp", Refused, "width", "negative width" },
        { "bad/pal8badindex.bmp", Refused, "past the end of the palette",
                "indices beyond its 101 colours" },
        { "bad/reallybig.bmp", Refused, "larger than", "3000000 x 2000000 pixels" },
        { "bad/rgb16-880.bmp", Loads, "reference/rgb16-880.png",
                "an empty blue mask is a channel left out; red is plain 8 bits" },
        { "bad/rletopdown.bmp", Refused, "top-down", "RLE rows go bottom-up only" },
        { "bad/shortfile.bmp", Refused, "rows do not fit", "cut in the middle of the rows" },
    };
    checkTableCoversFolder(table, "bad");
    for (const SuiteCase &c : table)
        checkSuiteCase(c);
}

TEST(BmpSuite, questionableFiles)
{
    constexpr auto Loads = Outcome::Loads;
    constexpr auto Refused = Outcome::Refused;
    const std::vector<SuiteCase> table = {
        { "questionable/pal1huffmsb.bmp", Refused, "Huffman", "Huffman 1D coding" },
        { "questionable/pal1p1.bmp", Loads, "reference/pal1p1.png", "one-colour palette" },
        { "questionable/pal2.bmp", Loads, "reference/pal2.png", "2 bits per pixel" },
        { "questionable/pal2color.bmp", Loads, "reference/pal2color.png", "2 bits, colours" },
        { "questionable/pal4rlecut.bmp", Loads, "reference/pal4rlecut-0.png",
                "skipped pixels are palette colour 0" },
        { "questionable/pal4rletrns.bmp", Loads, "reference/pal4rletrns-0.png",
                "skipped pixels are palette colour 0" },
        { "questionable/pal8offs.bmp", Loads, "reference/pal8.png",
                "gap between palette and pixels" },
        { "questionable/pal8os2-hs.bmp", Loads, "reference/pal8.png",
                "reserved fields are not used" },
        { "questionable/pal8os2-sz.bmp", Loads, "reference/pal8.png",
                "the file-size field is not used" },
        { "questionable/pal8os2sp.bmp", Loads, "reference/pal8.png",
                "implied palette cut to what fits before the pixels" },
        { "questionable/pal8os2v2-16.bmp", Loads, "reference/pal8.png",
                "16-byte OS/2 2 header, the rest reads as 0" },
        { "questionable/pal8os2v2-40sz.bmp", Loads, "reference/pal8.png",
                "read as a Windows 3 header" },
        { "questionable/pal8os2v2-sz.bmp", Loads, "reference/pal8.png",
                "the file-size field is not used" },
        { "questionable/pal8os2v2.bmp", Loads, "reference/pal8.png", "64-byte OS/2 2 header" },
        { "questionable/pal8oversizepal.bmp", Loads, "reference/pal8.png",
                "300 colours fit; only 256 can be used" },
        { "questionable/pal8rlecut.bmp", Loads, "reference/pal8rlecut-0.png",
                "skipped pixels are palette colour 0" },
        { "questionable/pal8rletrns.bmp", Loads, "reference/pal8rletrns-0.png",
                "skipped pixels are palette colour 0" },
        { "questionable/rgb16-231.bmp", Loads, "reference/rgb16-231.png", "2-bit red scaled" },
        { "questionable/rgb16-3103.bmp", Loads, "reference/rgb16-3103.png", "3-bit red scaled" },
        { "questionable/rgb16faketrns.bmp", Loads, "reference/rgb16.png",
                "the unused bit is ignored" },
        { "questionable/rgb24jpeg.bmp", Refused, "JPEG", "embedded JPEG" },
        { "questionable/rgb24largepal.bmp", Loads, "reference/rgb24.png",
                "a palette is not used at 24 bits" },
        { "questionable/rgb24lprof.bmp", Loads, "reference/rgb24.png",
                "colour profiles are not used" },
        { "questionable/rgb24png.bmp", Refused, "PNG", "embedded PNG" },
        { "questionable/rgb24rle24.bmp", Refused, "RLE24", "RLE24 coding" },
        { "questionable/rgb32-111110.bmp", Loads, "reference/rgb24.png",
                "11-bit red from a finer original: two colours lie a rounding step off",
                Match::withinOneStep },
        { "questionable/rgb32-7187.bmp", Loads, "reference/rgb32-7187.png", "7-bit red scaled" },
        { "questionable/rgb32-xbgr.bmp", Loads, "reference/rgb24.png", "masks in the high bits" },
        { "questionable/rgb32fakealpha.bmp", Loads, "reference/rgb24.png",
                "the unused byte is ignored" },
        { "questionable/rgb32h52.bmp", Loads, "reference/rgb24.png", "52-byte header masks" },
        { "questionable/rgba16-1924.bmp", Loads, "reference/rgba16-1924.png",
                "alpha ignored, 1-bit red", Match::opaque },
        { "questionable/rgba16-4444.bmp", Loads, "reference/rgba16-4444.png", "alpha ignored",
                Match::opaque },
        { "questionable/rgba16-5551.bmp", Loads, "reference/rgba16-5551.png", "alpha ignored",
                Match::opaque },
        { "questionable/rgba32-1.bmp", Loads, "reference/rgba32.png", "alpha ignored",
                Match::opaque },
        { "questionable/rgba32-1010102.bmp", Loads, "reference/rgba32-1010102.png",
                "alpha ignored, 10-bit red", Match::opaque },
        { "questionable/rgba32-2.bmp", Loads, "reference/rgba32.png",
                "alpha ignored, unusual channel order", Match::opaque },
        { "questionable/rgba32-61754.bmp", Loads, "reference/rgba32-61754.png",
                "alpha ignored, 6-bit red", Match::opaque },
        { "questionable/rgba32-81284.bmp", Loads, "reference/rgba32-81284.png",
                "alpha ignored, 8-bit red", Match::opaque },
        { "questionable/rgba32abf.bmp", Loads, "reference/rgba32.png",
                "alpha bit fields after a 40-byte header", Match::opaque },
        { "questionable/rgba32h56.bmp", Loads, "reference/rgba32.png", "56-byte header masks",
                Match::opaque },
        { "questionable/rgba64.bmp", Refused, "bits per pixel", "64 bits per pixel" },
    };
    checkTableCoversFolder(table, "questionable");
    for (const SuiteCase &c : table)
        checkSuiteCase(c);
}

using Writer = testing_support::ByteWriter;

// The fields of a Windows 3 file, 2 x 2 pixels of 8 bits unless a case says otherwise.
struct Fixture : testing_support::BmpFields
{
    Fixture()
    {
        width = 2;
        height = 2;
        bitCount = 8;
    }
};

// A 2 x 2 image of 8-bit indices, rows padded to four bytes: the base of most fixtures.
Fixture indexed2x2()
{
    Fixture f;
    f.palette = { core::rgb(0, 0, 0), core::rgb(255, 255, 255) };
    f.coloursUsed = 2;
    f.pixels = { 0, 1, 0, 0, 1, 0, 0, 0 };
    return f;
}

TEST(BmpDecoder, colourPixelReadsItsRedComponent)
{
    Fixture f;
    f.width = 2;
    f.height = 1;
    f.bitCount = 24;
    f.pixels = { 0, 0, 200, 30, 20, 10, 0, 0 }; // blue, green, red per pixel; 2 bytes padding
    const core::Bitmap bitmap = core::decodeBmp(f.file());
    ASSERT_EQ(bitmap.width(), 2);
    ASSERT_EQ(bitmap.height(), 1);
    EXPECT_EQ(bitmap.colour(0, 0), core::rgb(200, 0, 0));
    EXPECT_EQ(bitmap.red(0, 0), 200);
    EXPECT_EQ(bitmap.colour(1, 0), core::rgb(10, 20, 30));
}

TEST(BmpDecoder, bottomUpAndTopDownRows)
{
    Fixture bottomUp = indexed2x2(); // first stored row is the bottom one
    const core::Bitmap a = core::decodeBmp(bottomUp.file());
    EXPECT_EQ(a.red(0, 0), 255);
    EXPECT_EQ(a.red(1, 0), 0);
    EXPECT_EQ(a.red(0, 1), 0);
    EXPECT_EQ(a.red(1, 1), 255);
    Fixture topDown = indexed2x2();
    topDown.height = -2;
    const core::Bitmap b = core::decodeBmp(topDown.file());
    EXPECT_EQ(b.red(0, 0), 0);
    EXPECT_EQ(b.red(1, 0), 255);
    EXPECT_EQ(b.red(0, 1), 255);
    EXPECT_EQ(b.red(1, 1), 0);
}

TEST(BmpDecoder, everyTruncationIsRefused)
{
    // Four 8-bit pixels per row need no padding, so every byte of the file is needed.
    Fixture f = indexed2x2();
    f.width = 4;
    f.pixels = { 0, 1, 1, 0, 1, 0, 0, 1 };
    const Bytes file = f.file();
    ASSERT_NO_THROW(core::decodeBmp(file));
    for (std::size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        EXPECT_THROW(core::decodeBmp(std::span(file.data(), length)), core::ReadError);
    }
}

TEST(BmpDecoder, hugeImageIsRefusedFromItsHeader)
{
    // The file has no pixel data at all, so only the size limit can give this reason: the
    // refusal comes from the header, before any row is allocated or looked for.
    Fixture f;
    f.width = 100000;
    f.height = 100000;
    f.bitCount = 24;
    EXPECT_TRUE(refusedWith([&] { return core::decodeBmp(f.file()); }, "larger than"));
}

TEST(BmpDecoder, largeOneBitImageDecodes)
{
    constexpr int size = 12000;
    constexpr std::size_t stride = (size + 31) / 32 * 4;
    Fixture f;
    f.width = size;
    f.height = size;
    f.bitCount = 1;
    f.palette = { core::rgb(10, 20, 30), core::rgb(240, 250, 255) };
    f.pixels.resize(stride * size);
    for (std::size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const core::Bitmap bitmap = core::decodeBmp(f.file());
    ASSERT_EQ(bitmap.width(), size);
    ASSERT_EQ(bitmap.height(), size);
    std::size_t wrong = 0;
    for (int y = 0; y < size; ++y) {
        const std::uint8_t *row = f.pixels.data() + stride * std::size_t(size - 1 - y);
        const core::Colour *decoded = bitmap.data() + std::size_t(y) * size;
        for (int x = 0; x < size; ++x) {
            const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
            wrong += decoded[x] != f.palette[bit];
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(BmpDecoder, bitFieldsScaleToFullRange)
{
    struct Case
    {
        const char *name;
        unsigned bitCount;
        std::uint32_t redMask;
        std::uint32_t pixel;
        int red;
    };
    const Case cases[] = {
        { "5-bit maximum is white", 16, 0x7C00, 0x7C00, 255 },
        { "5-bit half rounds up", 16, 0x7C00, 16 << 10, 132 }, // 131.6
        { "5-bit zero", 16, 0x7C00, 0x03FF, 0 },
        { "1-bit channel", 16, 0x8000, 0x8000, 255 },
        { "2-bit channel", 16, 0x0003, 0x0001, 85 },
        { "6-bit channel", 16, 0x003F, 32, 130 }, // 129.52
        { "10-bit channel", 32, 0x3FF00000, 512u << 20, 128 }, // 127.62
        { "18-bit channel, smallest step", 32, 0x0003FFFF, 1, 0 },
        { "32-bit channel, top bit", 32, 0xFFFFFFFF, 0x80000000, 128 }, // 127.50000003
        { "32-bit channel, below half", 32, 0xFFFFFFFF, 0x7FFFFFFF, 127 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.width = 1;
        f.height = 1;
        f.bitCount = c.bitCount;
        f.compression = 3;
        f.masks = { c.redMask, 0, 0 };
        Writer pixel;
        if (c.bitCount == 16)
            pixel.u16(c.pixel).u16(0);
        else
            pixel.u32(c.pixel);
        f.pixels = pixel.bytes;
        EXPECT_EQ(core::decodeBmp(f.file()).red(0, 0), c.red);
    }
}

TEST(BmpDecoder, malformedHeadersAreRefused)
{
    struct Case
    {
        const char *name;
        std::function<void(Fixture &)> change;
        const char *reason;
    };
    const Case cases[] = {
        { "other signature", [](Fixture &f) { f.signature[1] = 'A'; }, "not a BMP" },
        { "unknown header size", [](Fixture &f) { f.headerSize = 66; }, "info header size" },
        { "header longer than file", [](Fixture &f) { f.headerSize = 124; }, "too short" },
        { "no planes", [](Fixture &f) { f.planes = 0; }, "planes" },
        { "3 bits per pixel", [](Fixture &f) { f.bitCount = 3; }, "bits per pixel" },
        { "zero width", [](Fixture &f) { f.width = 0; }, "width" },
        { "negative width", [](Fixture &f) { f.width = -2; }, "width" },
        { "zero height", [](Fixture &f) { f.height = 0; }, "height" },
        { "lowest height", [](Fixture &f) { f.height = INT32_MIN; }, "larger than" },
        { "JPEG inside", [](Fixture &f) { f.compression = 4; }, "JPEG" },
        { "PNG inside", [](Fixture &f) { f.compression = 5; }, "PNG" },
        { "unknown compression", [](Fixture &f) { f.compression = 11; }, "compression" },
        { "RLE8 at 24 bits",
                [](Fixture &f) {
                    f.compression = 1;
                    f.bitCount = 24;
                },
                "RLE" },
        { "top-down RLE",
                [](Fixture &f) {
                    f.compression = 1;
                    f.height = -2;
                },
                "top-down" },
        { "bit fields at 8 bits", [](Fixture &f) { f.compression = 3; }, "16 or 32" },
        { "broken mask",
                [](Fixture &f) {
                    f.bitCount = 16;
                    f.compression = 3;
                    f.masks = { 0x7C01, 0x03E0, 0x001E };
                },
                "contiguous" },
        { "mask wider than the pixel",
                [](Fixture &f) {
                    f.bitCount = 16;
                    f.compression = 3;
                    f.masks = { 0x1F0000, 0x03E0, 0x001F };
                },
                "exceeds" },
        { "no masks",
                [](Fixture &f) {
                    f.bitCount = 16;
                    f.compression = 3;
                    f.masks = { 0, 0, 0 };
                },
                "no colour masks" },
        { "pixel offset past the end", [](Fixture &f) { f.pixelOffset = 5000; }, "outside" },
        { "pixel offset in the header", [](Fixture &f) { f.pixelOffset = 30; }, "headers" },
        { "palette larger than the file", [](Fixture &f) { f.coloursUsed = 1000000; },
                "palette does not fit" },
        { "no palette",
                [](Fixture &f) {
                    f.palette.clear();
                    f.coloursUsed = 0;
                },
                "no palette" },
        { "index past the palette", [](Fixture &f) { f.pixels[1] = 2; }, "end of the palette" },
        { "rows cut short", [](Fixture &f) { f.pixels.resize(5); }, "rows do not fit" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = indexed2x2();
        c.change(f);
        EXPECT_TRUE(refusedWith([&] { return core::decodeBmp(f.file()); }, c.reason));
    }
}

TEST(BmpDecoder, runLengthStreams)
{
    // A 4 x 2 image; rows are given top first as palette indices, the stream bottom first.
    struct Case
    {
        const char *name;
        unsigned bitCount;
        Bytes stream;
        std::vector<std::string> rows; // empty: refused
        const char *reason = "";
    };
    const Case cases[] = {
        { "runs, end of line, literal", 8, { 4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 1, 2, 0, 1 },
                { "2122", "1111" } },
        { "delta skips to colour 0", 8, { 1, 1, 0, 2, 2, 1, 1, 2, 0, 1 }, { "0002", "1000" } },
        { "early end of line", 8, { 2, 1, 0, 0, 1, 2, 0, 1 }, { "2000", "1100" } },
        { "early end of bitmap", 8, { 3, 1, 0, 1 }, { "0000", "1110" } },
        { "4-bit run alternates", 4, { 4, 0x12, 0, 0, 3, 0x21, 0, 1 }, { "2120", "1212" } },
        { "4-bit literal", 4, { 0, 3, 0x21, 0x00, 0, 0, 0, 4, 0x12, 0x21, 0, 1 },
                { "1221", "2100" } },
        { "run past the row", 8, { 5, 1, 0, 1 }, {}, "past the image" },
        { "literal past the row", 8, { 2, 1, 0, 3, 1, 1, 1, 0, 0, 1 }, {}, "past the image" },
        { "delta past the row", 8, { 0, 2, 5, 0, 0, 1 }, {}, "delta" },
        { "delta past the top", 8, { 0, 2, 0, 3, 0, 1 }, {}, "delta" },
        { "run above the top", 8, { 0, 2, 0, 2, 1, 1, 0, 1 }, {}, "past the image" },
        { "end of line above the top", 8, { 0, 0, 0, 0, 0, 0, 0, 1 }, {}, "past the image" },
        { "no end of bitmap", 8, { 4, 1, 0, 0, 4, 1 }, {}, "end-of-bitmap" },
        { "literal cut short", 8, { 0, 4, 1, 1 }, {}, "end-of-bitmap" },
        { "delta cut short", 8, { 0, 2, 1 }, {}, "end-of-bitmap" },
        { "index past the palette", 8, { 4, 7, 0, 1 }, {}, "end of the palette" },
        { "4-bit index past the palette", 4, { 2, 0x19, 0, 1 }, {}, "end of the palette" },
    };
    const std::vector<core::Colour> palette = { core::rgb(7, 0, 0), core::rgb(100, 0, 0),
        core::rgb(200, 0, 0) };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.width = 4;
        f.height = 2;
        f.bitCount = c.bitCount;
        f.compression = c.bitCount == 8 ? 1 : 2;
        f.palette = palette;
        f.pixels = c.stream;
        if (c.rows.empty()) {
            EXPECT_TRUE(refusedWith([&] { return core::decodeBmp(f.file()); }, c.reason));
            continue;
        }
        core::Bitmap bitmap;
        ASSERT_NO_THROW(bitmap = core::decodeBmp(f.file()));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(bitmap.colour(x, y), palette[c.rows[y][x] - '0'])
                        << "at (" << x << ", " << y << ")";
    }
}

TEST(BmpDecoder, readsFileByUtf8Path)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir())
            / ("bmp_decoder_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::u8string name = u8"kép_ő.bmp";
    const std::filesystem::path file = folder / std::filesystem::path(name);
    const Bytes bytes = indexed2x2().file();
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string utf8Path = folder.string() + "/" + std::string(name.begin(), name.end());
    EXPECT_TRUE(samePixels(core::readBmpFile(utf8Path), core::decodeBmp(bytes)));
    EXPECT_THROW(core::readBmpFile(folder.string() + "/missing.bmp"), core::ReadError);
    EXPECT_THROW(core::readBmpFile(folder.string()), core::ReadError);
    std::filesystem::remove_all(folder);
}

} // namespace
