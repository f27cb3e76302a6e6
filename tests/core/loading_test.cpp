#include "core/errors.h"
#include "core/image_formats.h"
#include "core/loading.h"
#include "core/memory_budget.h"
#include "core/sampling.h"

#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "support/fake_memory.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using core::Button;
using core::Field;
using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

const char *const traceTitle = "Bmp / G-Code Trazor 2D v1.3 by XJQ";
const char *const rasterTitle = "Bmp / G-Code Vorlix v2.0 by XJQ";
const std::string openLine = "open \"Képfájlok (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.webp "
                             "*.pbm *.pgm *.ppm) | *.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff "
                             "*.webp *.pbm *.pgm *.ppm | Bitmap file (*.bmp) | *.bmp\" \".\" -> ";

// A bottom-up BI_RGB file: headers, palette, rows padded to four bytes.
Bytes bmpFile(int width, int height, int bitsPerPixel, const std::vector<core::Colour> &palette,
        const std::vector<Bytes> &topDownRows)
{
    testing_support::BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitCount = static_cast<unsigned>(bitsPerPixel);
    fields.palette = palette;
    fields.coloursUsed = static_cast<std::uint32_t>(palette.size());
    fields.pixels = testing_support::bottomUpRows(topDownRows, width, bitsPerPixel);
    return fields.file();
}

// 3 x 2, 24 bits: the top row red 200, green 200, blue 200; the bottom row grey 0, 128, 255.
Bytes colourFile()
{
    return bmpFile(3, 2, 24, {},
            { { 0, 0, 200, 0, 200, 0, 200, 0, 0 }, { 0, 0, 0, 128, 128, 128, 255, 255, 255 } });
}

// 2 x 1, 8 bits with a palette whose red differs from the index: entry 0 is red 90, entry 1
// red 10.
Bytes paletteFile()
{
    return bmpFile(2, 1, 8, { core::rgb(90, 0, 0), core::rgb(10, 50, 50) }, { { 1, 0 } });
}

// Stands in for the platform's decoder of the other formats: notes what it was given and gives
// a 4 x 1 bitmap of grey 7, or refuses, or runs out of memory (with its own figures, or with
// none as an allocation that fails does).
class FakeDecoder : public core::ImageDecoder
{
public:
    enum class Failure { None, Refuses, ItsOwnMemoryError, AllocationFails };

    core::Bitmap decode(std::span<const std::uint8_t> file, core::ImageFormat format) const override
    {
        formats.push_back(format);
        sizes.push_back(file.size());
        if (refuses || failure == Failure::Refuses)
            throw core::ReadError("refused");
        if (failure == Failure::ItsOwnMemoryError)
            throw core::imageAllocationFailed(1281ull << 20, std::nullopt);
        if (failure == Failure::AllocationFails)
            throw std::bad_alloc();
        return core::Bitmap(4, 1, core::greyColour(7));
    }
    mutable std::vector<core::ImageFormat> formats;
    mutable std::vector<std::size_t> sizes;
    bool refuses = false;
    Failure failure = Failure::None;
};

const Bytes pngStart{ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H' };

class Loading : public testing::Test
{
protected:
    void SetUp() override { form.recording = true; }

    std::string write(const std::string &name, const Bytes &bytes)
    {
        testing_support::writeBytes(pathOf(name), bytes);
        return pathOf(name);
    }
    std::string pathOf(const std::string &name) const { return m_folder / name; }

    void load(bool enablesGenerate = true, const char *title = traceTitle)
    {
        core::loadBitmap(form, dialogs, state, title, enablesGenerate);
    }

    testing_support::FakeForm form;
    testing_support::FakeDialogs dialogs;
    core::CoreState state;

private:
    testing_support::ScratchFolder m_folder;
};

TEST_F(Loading, fillsTheFieldsFromTheBitmap)
{
    const std::string path = write("colour.bmp", colourFile());
    form.set(Field::Edit7, "kept");
    state.decimalSeparator = ',';
    dialogs.openAnswers.push_back(path);
    load();

    EXPECT_EQ(dialogs.log, (Log{ openLine + path }));
    EXPECT_EQ(form.log, (Log{ "text Edit1 \"3\"", "text Edit2 \"2\"", "enable Button2 on" }));
    EXPECT_EQ(form.text(Field::Edit7), "kept");
    EXPECT_TRUE(state.hasBitmap);
    EXPECT_EQ(state.aspectRatio, 1.5);
    EXPECT_EQ(state.decimalSeparator, '.');
    ASSERT_EQ(state.bitmap.width(), 3);
    ASSERT_EQ(state.bitmap.height(), 2);
    // Only the red component counts.
    EXPECT_EQ(core::greyValue(state.bitmap, 0, 0), 200);
    EXPECT_EQ(core::greyValue(state.bitmap, 1, 0), 0);
    EXPECT_EQ(core::greyValue(state.bitmap, 2, 0), 0);
    EXPECT_EQ(core::greyValue(state.bitmap, 0, 1), 0);
    EXPECT_EQ(core::greyValue(state.bitmap, 1, 1), 128);
    EXPECT_EQ(core::greyValue(state.bitmap, 2, 1), 255);
}

TEST_F(Loading, aPaletteImageReadsThePaletteRed)
{
    const std::string path = write("palette.bmp", paletteFile());
    dialogs.openAnswers.push_back(path);
    load(false, rasterTitle);

    // bmpraster leaves its buttons alone.
    EXPECT_EQ(form.log, (Log{ "text Edit1 \"2\"", "text Edit2 \"1\"" }));
    EXPECT_EQ(state.aspectRatio, 2.0);
    EXPECT_EQ(core::greyValue(state.bitmap, 0, 0), 10);
    EXPECT_EQ(core::greyValue(state.bitmap, 1, 0), 90);
}

TEST_F(Loading, theStoredAspectRatioIsTheRoundedQuotient)
{
    const Bytes rows(500 * 3, 255);
    const std::string path =
            write("wide.bmp", bmpFile(500, 300, 24, {}, std::vector<Bytes>(300, rows)));
    dialogs.openAnswers.push_back(path);
    load();
    EXPECT_EQ(state.aspectRatio, 1.6666666666666667);
    EXPECT_EQ(form.text(Field::Edit1), "500");
    EXPECT_EQ(form.text(Field::Edit2), "300");
}

TEST_F(Loading, aFailedOrCancelledLoadChangesNothing)
{
    const std::string previous = write("colour.bmp", colourFile());
    const std::string notABitmap = write("notes.bmp", Bytes{ 'h', 'e', 'l', 'l', 'o' });
    const std::string empty = write("empty.bmp", Bytes{});
    const struct
    {
        const char *name;
        std::optional<std::string> answer;
        Log dialogLog;
    } cases[] = {
        { "cancelled", std::nullopt, { openLine + "cancel" } },
        { "missing file", pathOf("missing.bmp"),
                { openLine + pathOf("missing.bmp"),
                        "message \"" + std::string(traceTitle) + "\" \"File read error !\"" } },
        { "no bitmap", notABitmap,
                { openLine + notABitmap,
                        "message \"" + std::string(traceTitle) + "\" \"File read error !\"" } },
        { "empty file", empty,
                { openLine + empty,
                        "message \"" + std::string(traceTitle) + "\" \"File read error !\"" } },
        { "a folder", pathOf(""),
                { openLine + pathOf(""),
                        "message \"" + std::string(traceTitle) + "\" \"File read error !\"" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form = testing_support::FakeForm();
        dialogs = testing_support::FakeDialogs();
        state = core::CoreState();
        dialogs.openAnswers.push_back(previous);
        load();
        form.setButton(Button::Button2, false);
        form.set(Field::Edit1, "150");
        form.set(Field::Edit2, "100");
        state.decimalSeparator = ',';
        form.log.clear();
        dialogs.log.clear();

        dialogs.openAnswers.push_back(c.answer);
        load();
        EXPECT_EQ(dialogs.log, c.dialogLog);
        EXPECT_TRUE(form.log.empty());
        EXPECT_FALSE(form.enabled(Button::Button2));
        EXPECT_EQ(form.text(Field::Edit1), "150");
        EXPECT_EQ(form.text(Field::Edit2), "100");
        // The previous bitmap stays current, with its ratio.
        EXPECT_TRUE(state.hasBitmap);
        EXPECT_EQ(state.bitmap.width(), 3);
        EXPECT_EQ(core::greyValue(state.bitmap, 0, 0), 200);
        EXPECT_EQ(state.aspectRatio, 1.5);
        EXPECT_EQ(state.decimalSeparator, ',');
    }
}

TEST_F(Loading, aFailedFirstLoadLeavesNoBitmap)
{
    dialogs.openAnswers.push_back(pathOf("missing.bmp"));
    load();
    EXPECT_FALSE(state.hasBitmap);
    EXPECT_EQ(state.aspectRatio, 0.0);
    EXPECT_EQ(form.text(Field::Edit1), "100");
}

TEST_F(Loading, aSecondLoadReplacesTheFirst)
{
    dialogs.openAnswers.push_back(write("colour.bmp", colourFile()));
    dialogs.openAnswers.push_back(write("any name.txt", paletteFile()));
    load();
    load();
    EXPECT_EQ(state.bitmap.width(), 2);
    EXPECT_EQ(state.aspectRatio, 2.0);
    EXPECT_EQ(form.text(Field::Edit1), "2");
    EXPECT_EQ(form.text(Field::Edit2), "1");
}

} // namespace

namespace {

// The signature decides, not the name: a PNG named .bmp goes to the state's decoder, whole.
TEST_F(Loading, aFileOfAnotherSignatureGoesWholeToTheStatesDecoder)
{
    FakeDecoder decoder;
    state.imageDecoder = &decoder;
    const std::string path = write("photo.bmp", pngStart);
    dialogs.openAnswers.push_back(path);
    load();
    EXPECT_EQ(decoder.formats, (std::vector<core::ImageFormat>{ core::ImageFormat::Png }));
    EXPECT_EQ(decoder.sizes, (std::vector<std::size_t>{ pngStart.size() }));
    EXPECT_EQ(form.log, (Log{ "text Edit1 \"4\"", "text Edit2 \"1\"", "enable Button2 on" }));
    EXPECT_EQ(core::greyValue(state.bitmap, 3, 0), 7);
}

// A .bmp under any name goes to our own decoder, whatever decoder the state has.
TEST_F(Loading, aBmpUnderAnotherNameGoesToOurDecoder)
{
    FakeDecoder decoder;
    state.imageDecoder = &decoder;
    dialogs.openAnswers.push_back(write("scan.png", colourFile()));
    load();
    EXPECT_TRUE(decoder.formats.empty());
    EXPECT_EQ(state.bitmap.width(), 3);
    EXPECT_EQ(core::greyValue(state.bitmap, 0, 0), 200);
}

TEST_F(Loading, anotherFormatIsAReadErrorWithoutADecoderOrWhenItRefuses)
{
    FakeDecoder refusing;
    refusing.refuses = true;
    for (const core::ImageDecoder *decoder : { static_cast<const core::ImageDecoder *>(nullptr),
                 static_cast<const core::ImageDecoder *>(&refusing) }) {
        SCOPED_TRACE(decoder == nullptr ? "no decoder" : "refusing decoder");
        state = core::CoreState();
        dialogs = testing_support::FakeDialogs();
        form.log.clear();
        state.imageDecoder = decoder;
        dialogs.openAnswers.push_back(write("colour.bmp", colourFile()));
        load();
        const std::string path = write("photo.png", pngStart);
        dialogs.openAnswers.push_back(path);
        form.log.clear();
        load();
        EXPECT_EQ(dialogs.log.back(),
                "message \"" + std::string(traceTitle) + "\" \"File read error !\"");
        EXPECT_TRUE(form.log.empty());
        EXPECT_EQ(state.bitmap.width(), 3);
    }
}

// Running out of memory is no fault of the file: the load ends with the memory box (the
// MemoryError the default error box shows), never "File read error !", and changes nothing.
// An allocation that fails in a decoder without figures of its own gets the file's size.
TEST_F(Loading, aLoadThatRunsOutOfMemoryGivesTheMemoryBoxAndChangesNothing)
{
    const testing_support::FakeMemory memory(300ull << 20);
    const struct
    {
        const char *name;
        FakeDecoder::Failure failure;
        std::string box;
    } cases[] = {
        { "the decoder's own figures", FakeDecoder::Failure::ItsOwnMemoryError,
                "Elfogyott a memória: a képhez kb. 1281 MiB kell. Semmi sem változott." },
        { "an allocation that fails", FakeDecoder::Failure::AllocationFails,
                "Elfogyott a memória: a képhez kb. 1 MiB kell, de csak 300 MiB áll rendelkezésre. "
                "Semmi sem változott." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDecoder decoder;
        state = core::CoreState();
        state.imageDecoder = &decoder;
        dialogs = testing_support::FakeDialogs();
        dialogs.openAnswers.push_back(write("colour.bmp", colourFile()));
        load();
        form.log.clear();
        dialogs.log.clear();
        decoder.failure = c.failure;
        dialogs.openAnswers.push_back(write("photo.png", pngStart));
        EXPECT_TRUE(testing_support::throwsWith<core::MemoryError>([&] { load(); }, c.box));
        EXPECT_EQ(dialogs.log, (Log{ openLine + pathOf("photo.png") }));
        EXPECT_TRUE(form.log.empty());
        EXPECT_EQ(state.bitmap.width(), 3);
        EXPECT_EQ(state.aspectRatio, 1.5);
    }
}

// A .bmp whose bitmap cannot be allocated names its pixels and the block of rows read at a
// time, not the file, which is never held whole. (Large
// enough that the allocator maps every buffer anew, rather than reusing room it holds.)
TEST_F(Loading, aBmpThatRunsOutOfMemoryNamesItsPixels)
{
    const testing_support::FakeMemory memory(std::nullopt);
    const std::string path = write(
            "large.bmp", bmpFile(4096, 4096, 24, {}, std::vector<Bytes>(4096, Bytes(4096 * 3, 0))));
    const std::optional<std::string> result = testing_support::inChild([&] {
        if (!testing_support::limitAddressSpaceGrowth(56ull << 20))
            return std::string("no limit");
        try {
            core::readBitmap(path);
            return std::string("loaded");
        } catch (const core::MemoryError &error) {
            return std::string(error.what());
        }
    });
    if (result == "no limit")
        GTEST_SKIP() << "no address-space limit here";
    // 64 MiB of bitmap and a mebibyte of rows.
    EXPECT_EQ(result, "Elfogyott a memória: a képhez kb. 65 MiB kell. Semmi sem változott.");
}

struct SignatureCase
{
    const char *name;
    std::string start;
    core::ImageFormat format;
};

TEST(ImageFormats, theFirstBytesNameTheFormat)
{
    using F = core::ImageFormat;
    using namespace std::string_literals;
    const SignatureCase cases[] = {
        { "png", "\x89PNG\r\n\x1a\n\0\0\0\x0d"s, F::Png },
        { "png cut in its signature", "\x89PNG\r\n\x1a"s, F::Bmp },
        { "jpeg", "\xff\xd8\xff\xe0"s, F::Jpeg },
        { "jpeg without a marker after the start", "\xff\xd8\x00"s, F::Bmp },
        { "gif 87a", "GIF87a"s, F::Gif },
        { "gif 89a", "GIF89a\x01\x00"s, F::Gif },
        { "gif of another version", "GIF90a"s, F::Bmp },
        { "tiff little-endian", "II*\0"s, F::Tiff },
        { "tiff big-endian", "MM\0*"s, F::Tiff },
        { "webp", "RIFF\x10\0\0\0WEBPVP8L"s, F::WebP },
        { "riff of a sound", "RIFF\x10\0\0\0WAVEfmt "s, F::Bmp },
        { "pbm text", "P1\n"s, F::Pbm },
        { "pbm", "P4 "s, F::Pbm },
        { "pgm text", "P2\t"s, F::Pgm },
        { "pgm", "P5\r\n"s, F::Pgm },
        { "ppm text", "P3\n"s, F::Ppm },
        { "ppm", "P6\n"s, F::Ppm },
        { "netpbm without a blank", "P6x"s, F::Bmp },
        { "pam, which nothing here reads", "P7\n"s, F::Bmp },
        { "bmp", "BM\x36\0"s, F::Bmp },
        { "text", "hello"s, F::Bmp },
        { "nothing", ""s, F::Bmp },
    };
    for (const SignatureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes start(c.start.begin(), c.start.end());
        EXPECT_EQ(core::sniffImageFormat(start), c.format);
    }
}

} // namespace
