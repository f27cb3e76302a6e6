// The generate command of bmpraster against memory: the estimate it checks before it begins,
// the refusal when that does not fit, and an allocation that fails anyway.

#include "bmpraster/conversion_program.h"
#include "bmpraster/cutter_raster.h"
#include "bmpraster/raster_estimate.h"
#include "bmpraster/raster_generation.h"

#include "core/fields.h"
#include "core/memory_budget.h"
#include "support/ascii_bitmap.h"
#include "support/failing_form.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "support/fake_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using core::Field;
using core::ListBox;
using testing_support::FailingForm;
using testing_support::FakeForm;
using testing_support::FakeMemory;

struct Raster
{
    FailingForm form;
    testing_support::FakeDialogs dialogs;
    core::CoreState state;

    explicit Raster(core::Bitmap bitmap)
    {
        form.recording = false;
        form.set(Field::Edit1, std::to_string(bitmap.width()));
        form.set(Field::Edit2, std::to_string(bitmap.height()));
        state.bitmap = std::move(bitmap);
        state.hasBitmap = true;
    }

    void generate() { bmpraster::generate(form, dialogs, state); }
};

// Grey values that change from pixel to pixel, with background pixels among them.
core::Bitmap noise(int width, int height)
{
    core::Bitmap bitmap(width, height);
    std::uint32_t seed = 12345;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            seed = seed * 1103515245u + 12345u;
            const int grey = static_cast<int>((seed >> 16) % 300);
            bitmap.setColour(column, row, core::greyColour(grey > 255 ? 255 : grey));
        }
    return bitmap;
}

struct EstimateCase
{
    const char *name;
    core::Bitmap bitmap;
    bool blackDeepest;
    std::vector<std::pair<Field, const char *>> fields;
};

TEST(RasterMemory, theEstimateCoversBothListingsAndStaysClose)
{
    const EstimateCase cases[] = {
        { "noise", noise(300, 200), false, {} },
        { "noise, black deepest", noise(300, 200), true, {} },
        { "one grey level", core::Bitmap(250, 250), false, {} },
        { "one grey level, black deepest", core::Bitmap(250, 250), true, {} },
        { "long words", noise(200, 200), false,
                { { Field::Edit1, "2147483647" }, { Field::Edit3, "123456.789" } } },
    };
    for (const EstimateCase &c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster(c.bitmap);
        raster.form.setChecked(core::Box::CheckBox2, c.blackDeepest);
        for (const auto &[field, text] : c.fields)
            raster.form.set(field, text);
        const std::uint64_t estimate = bmpraster::estimateBytes(raster.form, raster.state);

        raster.generate();

        const std::uint64_t held = raster.form.lines(ListBox::ListBox1).memoryBytes()
                + raster.form.lines(ListBox::ListBox2).memoryBytes();
        EXPECT_GE(estimate, held);
        EXPECT_LE(estimate, held + held / 4);
    }
}

// A field that stops the pass stops the estimate at the same place: nothing beyond the header
// (the first pixel of the noise is not background, so a bad cut depth stops it there too).
TEST(RasterMemory, aFieldThatStopsThePassEndsTheEstimate)
{
    Raster raster(noise(400, 400));
    const std::uint64_t whole = bmpraster::estimateBytes(raster.form, raster.state);
    Raster headerOnly(noise(400, 400));
    headerOnly.form.set(Field::Edit1, "x");
    const std::uint64_t header = bmpraster::estimateBytes(headerOnly.form, headerOnly.state);
    EXPECT_LT(header, whole / 2);
    for (Field field : { Field::Edit2, Field::Edit3, Field::Edit6 }) {
        SCOPED_TRACE(core::fieldRow(field).name);
        Raster stopped(noise(400, 400));
        stopped.form.set(field, "x");
        EXPECT_EQ(bmpraster::estimateBytes(stopped.form, stopped.state), header);
    }
}

// The cutter's raster holds its written positions and depths besides the listings; its estimate
// tallies its lines as written, for every setting of the cutter.
TEST(RasterMemory, theCuttersEstimateCoversItsListingsAndItsWork)
{
    const struct
    {
        const char *name;
        std::vector<std::pair<Field, const char *>> fields;
        bool allowFor;
    } cases[] = {
        { "a flat cutter allowed for", {}, true },
        { "a ball of 3 mm, 0.1 mm a pass",
                { { Field::ComboBox1, "gömbvégű" }, { Field::Edit6, "3" },
                        { Field::Edit9, "0.1" } },
                true },
        { "a V-bit, rows then columns",
                { { Field::ComboBox1, "V-maró" }, { Field::ComboBox2, "sorok, majd oszlopok" } },
                true },
        { "columns 2 mm apart, in passes",
                { { Field::ComboBox2, "oszlopok" }, { Field::Edit10, "2" },
                        { Field::Edit9, "0.05" } },
                false },
        { "long words",
                { { Field::Edit1, "2147483647" }, { Field::Edit3, "123456.789" },
                        { Field::Edit10, "1" } },
                false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster(noise(160, 120));
        raster.form.setChecked(core::Box::CheckBox3, c.allowFor);
        for (const auto &[field, text] : c.fields)
            raster.form.set(field, text);
        const std::uint64_t estimate = bmpraster::estimateBytes(raster.form, raster.state);
        bmpraster::CutterRaster work(
                raster.form, raster.state, bmpraster::cutterTexts(raster.form));
        const std::uint64_t listings =
                bmpraster::estimateCutterBytes(raster.form, raster.state, &work);

        raster.generate();

        const std::uint64_t held = raster.form.lines(ListBox::ListBox1).memoryBytes()
                + raster.form.lines(ListBox::ListBox2).memoryBytes();
        EXPECT_GE(listings, held);
        EXPECT_LE(listings, held + held / 4);
        EXPECT_GE(estimate, listings + work.keptBytes());
    }
}

// A field the cutter's raster stops at leaves its header alone, as the raster of a point's: the
// estimate is then its work and the header.
TEST(RasterMemory, aFieldThatStopsTheCuttersRasterEndsItsEstimate)
{
    Raster whole(noise(400, 400));
    whole.form.set(Field::ComboBox1, "gömbvégű");
    const std::uint64_t complete = bmpraster::estimateBytes(whole.form, whole.state);
    const std::uint64_t work = bmpraster::CutterRaster::workBytes(
            whole.state.bitmap, bmpraster::cutterTexts(whole.form));
    const std::uint64_t header =
            work + bmpraster::estimateCutterBytes(whole.form, whole.state, nullptr);
    EXPECT_LT(header - work, (complete - work) / 2);
    for (const auto &[field, text] :
            std::vector<std::pair<Field, const char *>>{ { Field::Edit6, "x" },
                    { Field::Edit9, "0" }, { Field::Edit1, "x" }, { Field::Edit3, "x" } }) {
        SCOPED_TRACE(core::fieldRow(field).name);
        Raster stopped(noise(400, 400));
        stopped.form.set(Field::ComboBox1, "gömbvégű");
        stopped.form.set(field, text);
        EXPECT_EQ(bmpraster::estimateBytes(stopped.form, stopped.state), header);
    }
}

TEST(RasterMemory, whatDoesNotFitIsRefusedBeforeAnythingChanges)
{
    Raster raster(noise(100, 100));
    raster.form.FakeForm::append(ListBox::ListBox1, "Vorlix Használata");
    raster.form.setText(Field::Edit7, "Legkisebb marófej átmérő: 2 mm");
    raster.form.setGaugeProgress(7);
    const std::uint64_t estimate = bmpraster::estimateBytes(raster.form, raster.state);
    // Room for everything but one byte, beside what emptying ListBox1 gives back.
    FakeMemory memory(estimate - 1 - raster.form.lines(ListBox::ListBox1).memoryBytes());
    raster.form.recording = true;

    try {
        raster.generate();
        FAIL() << "no error";
    } catch (const core::MemoryError &error) {
        const std::string message = error.what();
        const std::string needed = std::to_string((estimate + (1 << 20) - 1) >> 20) + " MiB";
        EXPECT_NE(message.find("kb. " + needed + " kell"), std::string::npos) << message;
        EXPECT_NE(message.find("áll rendelkezésre"), std::string::npos) << message;
    }

    EXPECT_EQ(raster.form.log, std::vector<std::string>{});
    EXPECT_EQ(
            raster.form.items(ListBox::ListBox1), std::vector<std::string>{ "Vorlix Használata" });
    EXPECT_EQ(raster.form.text(Field::Edit7), "Legkisebb marófej átmérő: 2 mm");
    EXPECT_EQ(raster.form.gauge().progress(), 7);

    // With one byte more it runs.
    memory.set.available = *memory.set.available + 1;
    raster.generate();
    EXPECT_FALSE(raster.form.lines(ListBox::ListBox2).empty());
}

// Collects the lines a listing streams.
struct Collected final : core::LineSink
{
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Where the listings stream to their file as they are made (converting without a window), the
// command needs room for its words and its work alone: a program that could not be held is
// made all the same, line for line the optimised program the window holds.
TEST(RasterMemory, aProgramThatStreamsNeedsNoRoomForItsLines)
{
    const struct
    {
        const char *name;
        std::vector<std::pair<Field, const char *>> fields;
        bool blackDeepest;
    } cases[] = {
        { "the raster of a point", {}, false },
        { "the raster of a point, black deepest", {}, true },
        { "a ball of 3 mm allowed for, 0.1 mm a pass, rows then columns",
                { { Field::ComboBox1, "gömbvégű" }, { Field::Edit6, "3" }, { Field::Edit9, "0.1" },
                        { Field::ComboBox2, "sorok, majd oszlopok" } },
                false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto prepared = [&c] {
            auto raster = std::make_unique<Raster>(noise(300, 200));
            raster->form.setChecked(core::Box::CheckBox2, c.blackDeepest);
            for (const auto &[field, text] : c.fields)
                raster->form.set(field, text);
            return raster;
        };
        const std::unique_ptr<Raster> kept = prepared();
        kept->generate();
        const std::uint64_t held = kept->form.lines(ListBox::ListBox1).memoryBytes()
                + kept->form.lines(ListBox::ListBox2).memoryBytes();

        const std::unique_ptr<Raster> streamed = prepared();
        const std::unique_ptr<batch::Session> session = bmpraster::conversionProgram().newSession();
        Collected file;
        session->streamInto(streamed->form, file);
        const std::uint64_t estimate = bmpraster::estimateBytes(streamed->form, streamed->state);
        EXPECT_LT(estimate, held / 4);
        // What a batch counts for the image before it loads it covers what the command counts
        // after.
        EXPECT_GE(session->passBytes(streamed->form, 300, 200), estimate);
        {
            const FakeMemory memory(estimate);
            streamed->generate();
            const std::unique_ptr<Raster> refused = prepared();
            EXPECT_THROW(refused->generate(), core::MemoryError);
        }
        EXPECT_EQ(file.lines, kept->form.items(ListBox::ListBox2));
        EXPECT_TRUE(streamed->form.lines(ListBox::ListBox1).empty());
        EXPECT_TRUE(streamed->form.lines(ListBox::ListBox2).empty());
        // The optimiser's steps for the header come before the raster sets the gauge to 0, so
        // the stream's gauge ends at most the header's lines short of the window's.
        EXPECT_LE(streamed->form.gauge().progress(), kept->form.gauge().progress());
        EXPECT_GE(streamed->form.gauge().progress(), kept->form.gauge().progress() - 4);
        EXPECT_EQ(streamed->form.text(Field::Edit7), kept->form.text(Field::Edit7));
    }
}

struct FailureCase
{
    const char *name;
    ListBox failIn;
    int failAt;
    bool programKept; // ListBox1 complete when the optimiser was the one that failed
};

TEST(RasterMemory, aFailedAllocationLeavesNoProgramToSave)
{
    const FailureCase cases[] = {
        { "in the header", ListBox::ListBox1, 2, false },
        { "in the middle of the raster", ListBox::ListBox1, 3000, false },
        // 4 header lines, 2 per background pixel, 1 for the black one: the footer's second.
        { "at the footer", ListBox::ListBox1, 4 + 2 * 2399 + 1 + 2, false },
        { "at the optimiser's first line", ListBox::ListBox2, 1, true },
        { "in the middle of the optimiser", ListBox::ListBox2, 1500, true },
        { "at the optimiser's tail", ListBox::ListBox2, -3, true },
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every pixel but one is background: two lines each, and the optimised listing keeps
        // every one of them.
        core::Bitmap bitmap(60, 40);
        bitmap.setColour(59, 39, core::greyColour(0));
        Raster complete(bitmap);
        complete.generate();
        const std::vector<std::string> program = complete.form.items(ListBox::ListBox1);
        const int optimisedLines = static_cast<int>(complete.form.lines(ListBox::ListBox2).size());

        Raster raster(bitmap);
        raster.form.failIn = c.failIn;
        raster.form.failAt = c.failAt > 0 ? c.failAt : optimisedLines + c.failAt + 1;
        try {
            raster.generate();
            ADD_FAILURE() << "no error";
        } catch (const core::MemoryError &error) {
            EXPECT_EQ(std::string(error.what())
                              .rfind("Elfogyott a memória: a G-Code programhoz kb. ", 0),
                    0u)
                    << error.what();
        }
        EXPECT_TRUE(raster.form.lines(ListBox::ListBox2).empty());
        if (c.programKept)
            EXPECT_EQ(raster.form.items(ListBox::ListBox1), program);
        else
            EXPECT_TRUE(raster.form.lines(ListBox::ListBox1).empty());
        EXPECT_EQ(raster.form.text(Field::Edit7), "");

        // The window stays usable: the next command makes the whole program.
        raster.form.failAt = 0;
        raster.generate();
        EXPECT_EQ(raster.form.items(ListBox::ListBox1), program);
        EXPECT_EQ(raster.form.items(ListBox::ListBox2), complete.form.items(ListBox::ListBox2));
    }
}

} // namespace
