// A walk that cannot finish: refused for memory before it begins, or failing on its way. It
// never leaves a consumed bitmap behind, so a retry writes what a fresh run writes.

#include "bmptrace/path_generation.h"
#include "bmptrace/walk_estimate.h"

#include "bmptrace/hidden_preview.h"
#include "core/errors.h"
#include "core/listing.h"
#include "core/memory_budget.h"
#include "support/ascii_bitmap.h"
#include "support/failing_form.h"
#include "support/fake_form.h"
#include "support/fake_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using core::Button;
using core::Field;
using core::ListBox;
using testing_support::FailingForm;
using testing_support::FakeForm;
using testing_support::FakeMemory;

// A preview whose paint fails at the given visit, as any error of a visit would.
class FailingPreview : public bmptrace::HiddenPreview
{
public:
    void paint(int, int, core::Colour) override
    {
        if (++m_paints == failAt)
            throw core::Error("the visit failed");
    }

    int failAt = 0; // 0: never

private:
    int m_paints = 0;
};

struct Trace
{
    FailingForm form;
    FailingPreview preview;
    bmptrace::TraceState state;

    explicit Trace(core::Bitmap bitmap)
    {
        form.recording = false;
        state.core.bitmap = std::move(bitmap);
        state.core.hasBitmap = true;
    }

    void run() { bmptrace::generatePath(form, preview, state); }
};

// Two strokes and a dot, some of them in column 0, in several greys.
core::Bitmap drawing()
{
    return testing_support::asciiBitmap({
            "..........",
            ".###......",
            "...#......",
            "#..#...7..",
            "#......7..",
            "#.........",
            "......####",
            "..........",
            "...5.....#",
            "#.........",
    });
}

// The pixels darker than white, the background of these drawings.
std::int64_t foregroundOf(const core::Bitmap &bitmap)
{
    std::int64_t count = 0;
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column)
            count += bitmap.red(column, row) < 255;
    return count;
}

bool sameColours(const core::Bitmap &a, const core::Bitmap &b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int row = 0; row < a.height(); ++row)
        for (int column = 0; column < a.width(); ++column)
            if (a.colour(column, row) != b.colour(column, row))
                return false;
    return true;
}

// A filled block whose every pixel has a colour of its own (the red below white, green and blue
// all different): more colours than the record of overwritten pixels keeps in a palette.
core::Bitmap manyColours()
{
    core::Bitmap bitmap(30, 30);
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 30; ++column)
            bitmap.setColour(column, row,
                    row >= 5 && row < 25 && column >= 5 && column < 25
                            ? core::rgb(100 + (column + row) % 100, column * 8, row * 8)
                            : core::greyColour(255));
    return bitmap;
}

// Every grey level once, in a bitmap of 16 x 16: the most colours the record keeps in a
// palette.
core::Bitmap everyGrey()
{
    core::Bitmap bitmap(16, 16);
    for (int grey = 0; grey < 256; ++grey)
        bitmap.setColour(grey % 16, grey / 16, core::greyColour(grey));
    return bitmap;
}

TEST(WalkFailure, aFailedWalkOverManyColoursGivesEachPixelItsOwnBack)
{
    struct Case
    {
        const char *name;
        core::Bitmap (*bitmap)();
        bool palette;
    };
    for (const Case &c : { Case{ "every grey level", everyGrey, true },
                 Case{ "a colour for every pixel", manyColours, false } }) {
        SCOPED_TRACE(c.name);
        const bmptrace::ForegroundCounts counts = bmptrace::countForeground(c.bitmap());
        EXPECT_EQ(counts.colours <= bmptrace::paletteColours, c.palette);
        for (const int failsAt : { 1, 150, 250 }) {
            SCOPED_TRACE(failsAt);
            Trace trace(c.bitmap());
            trace.preview.failAt = failsAt;
            EXPECT_THROW(trace.run(), core::Error);
            EXPECT_TRUE(sameColours(trace.state.core.bitmap, c.bitmap()));
        }
    }
}

std::vector<std::string> freshProgram()
{
    Trace fresh(drawing());
    fresh.run();
    return fresh.form.items(ListBox::ListBox1);
}

struct FailureCase
{
    const char *name;
    int paintFailsAt;
    int appendFailsAt;
};

TEST(WalkFailure, aFailedWalkGivesTheBitmapBackAndARetryWritesTheFreshProgram)
{
    const std::vector<std::string> fresh = freshProgram();
    ASSERT_EQ(foregroundOf(drawing()), 17);
    ASSERT_GT(fresh.size(), 20u);
    const int lines = static_cast<int>(fresh.size());
    const FailureCase cases[] = {
        { "an error at the first visit's overwrite", 1, 0 },
        { "an error after ten visits", 11, 0 },
        // 17 foreground pixels, one visit more than that
        { "an error at the last visit", 18, 0 },
        { "memory running out in the header", 0, 2 },
        { "memory running out at a lift", 0, 4 },
        { "memory running out in the middle", 0, lines / 2 },
        { "memory running out at the footer", 0, lines - 1 },
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace(drawing());
        trace.preview.failAt = c.paintFailsAt;
        trace.form.failAt = c.appendFailsAt;

        try {
            trace.run();
            ADD_FAILURE() << "no error";
        } catch (const core::MemoryError &error) {
            EXPECT_NE(c.appendFailsAt, 0);
            EXPECT_EQ(std::string(error.what())
                              .rfind("Elfogyott a memória: a G-Code programhoz kb. ", 0),
                    0u)
                    << error.what();
            EXPECT_TRUE(trace.form.lines(ListBox::ListBox1).empty());
        } catch (const core::Error &error) {
            EXPECT_NE(c.paintFailsAt, 0);
            EXPECT_STREQ(error.what(), "the visit failed");
        }

        EXPECT_TRUE(sameColours(trace.state.core.bitmap, drawing()));
        EXPECT_TRUE(trace.form.enabled(Button::Button2));
        EXPECT_FALSE(trace.form.enabled(Button::Button3));

        trace.preview.failAt = 0;
        trace.form.failAt = 0;
        trace.run();
        EXPECT_EQ(trace.form.items(ListBox::ListBox1), fresh);
        EXPECT_TRUE(trace.form.enabled(Button::Button3));
    }
}

TEST(WalkFailure, whatDoesNotFitIsRefusedBeforeAnythingChanges)
{
    const std::vector<std::string> fresh = freshProgram();
    Trace trace(drawing());
    trace.form.FakeForm::append(ListBox::ListBox1, "Vorlix Használata");
    trace.form.setText(Field::Edit7, "Legkisebb marófej átmérő: 2 mm");
    trace.form.setEnabled(Button::Button3, true);
    trace.form.recording = true;
    const std::uint64_t needed = bmptrace::estimateWalkBytes(trace.form, trace.state.core, 255, 0);
    FakeMemory memory(needed - 1 - trace.form.lines(ListBox::ListBox1).memoryBytes());

    EXPECT_THROW(trace.run(), core::MemoryError);

    // The busy state shows while the bitmap is counted, and goes as it came.
    const std::vector<std::string> shownAndTakenBack = {
        "enable Button1 off",
        "enable Button2 off",
        "enable Button3 off",
        "text Edit7 \"Dolgozom... várjon...\"",
        "repaint Edit7",
        "enable Button1 on",
        "enable Button2 on",
        "enable Button3 on",
        "text Edit7 \"Legkisebb marófej átmérő: 2 mm\"",
    };
    EXPECT_EQ(trace.form.log, shownAndTakenBack);
    EXPECT_EQ(trace.form.items(ListBox::ListBox1), std::vector<std::string>{ "Vorlix Használata" });
    EXPECT_EQ(trace.form.text(Field::Edit7), "Legkisebb marófej átmérő: 2 mm");
    EXPECT_TRUE(sameColours(trace.state.core.bitmap, drawing()));

    memory.set.available = *memory.set.available + 1;
    trace.run();
    EXPECT_EQ(trace.form.items(ListBox::ListBox1), fresh);
}

// Collects the lines a listing streams.
struct Collected final : core::LineSink
{
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Where the listing streams to its file as it is made (converting without a window), the walk
// needs room for its index and its record of overwritten pixels alone: a program that could
// not be held is written all the same, line for line.
TEST(WalkFailure, aProgramThatStreamsNeedsNoRoomForItsLines)
{
    const std::vector<std::string> fresh = freshProgram();
    Trace streamed(drawing());
    Collected file;
    streamed.form.streamInto(ListBox::ListBox1, &file);
    const std::uint64_t estimate =
            bmptrace::estimateWalkBytes(streamed.form, streamed.state.core, 255, 0);
    Trace kept(drawing());
    EXPECT_LT(estimate, bmptrace::estimateWalkBytes(kept.form, kept.state.core, 255, 0));
    // What a batch counts for the image before it loads it covers what the walk counts after.
    const core::Bitmap &bitmap = streamed.state.core.bitmap;
    EXPECT_GE(bmptrace::walkPassBytes(bitmap.width(), bitmap.height()), estimate);
    {
        const FakeMemory memory(estimate);
        streamed.run();
        EXPECT_THROW(kept.run(), core::MemoryError);
    }
    EXPECT_EQ(file.lines, fresh);
    EXPECT_TRUE(streamed.form.lines(ListBox::ListBox1).empty());
    EXPECT_TRUE(streamed.form.enabled(Button::Button3));
}

// Dots 5 pixels apart, the first at (first, first): every written position is reached with a
// lift, the most lines a walk can write.
core::Bitmap dotGrid(int size, int first = 2)
{
    core::Bitmap bitmap(size, size);
    for (int row = first; row < size; row += 5)
        for (int column = first; column < size; column += 5)
            bitmap.setColour(column, row, core::greyColour(0));
    return bitmap;
}

TEST(WalkFailure, theEstimateCoversTheWalksLinesAtTheirMost)
{
    for (const bool grid : { true, false }) {
        SCOPED_TRACE(grid ? "dots that all need a lift" : "a drawing");
        Trace trace(grid ? dotGrid(400) : drawing());
        trace.form.set(Field::Edit1, "2147483647");
        const std::int64_t foreground = foregroundOf(trace.state.core.bitmap);
        const std::uint64_t estimate =
                bmptrace::estimateWalkBytes(trace.form, trace.state.core, 255, 0);

        trace.run();

        EXPECT_GE(estimate,
                trace.form.lines(ListBox::ListBox1).memoryBytes()
                        + static_cast<std::uint64_t>(foreground + 1)
                                * bmptrace::bytesPerVisit(
                                        bmptrace::countForeground(trace.state.core.bitmap)));
    }
}

// What a walk writes stays within the bound its estimate counts with, line for line and byte
// for byte. (0, 0) on the drawing is written where the walk starts and again when the search
// reaches it; a negative cutter diameter lets every visit through the move filter, so the
// search's first step, which gives a lone (0, 0) once more, writes it twice.
TEST(WalkFailure, theListingStaysWithinItsBound)
{
    struct Case
    {
        const char *name;
        core::Bitmap bitmap;
        const char *cutterDiameter;
    };
    const Case cases[] = {
        { "(0, 0) alone", testing_support::asciiBitmap({ "#..", "...", "..." }), "1" },
        { "(0, 0) alone, every visit written",
                testing_support::asciiBitmap({ "#..", "...", "..." }), "-1" },
        { "a frame from (0, 0), every visit written",
                testing_support::asciiBitmap({ "#####", "#...#", "#...#", "#####" }), "-1" },
        { "dots that all need a lift from (0, 0) on, every visit written", dotGrid(400, 0), "-1" },
        { "dots that all need a lift", dotGrid(400), "1" },
        { "a drawing, every visit written", drawing(), "-1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace(c.bitmap);
        trace.form.set(Field::Edit6, c.cutterDiameter);
        const bmptrace::ListingBound bound = bmptrace::walkListingBound(
                trace.form, trace.state.core, bmptrace::countForeground(c.bitmap));

        trace.run();

        const core::Listing &listing = trace.form.lines(ListBox::ListBox1);
        std::uint64_t text = 0;
        std::uint64_t longest = 0;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            text += listing.at(i).size();
            longest = std::max<std::uint64_t>(longest, listing.at(i).size());
        }
        EXPECT_LE(listing.size(), bound.lines);
        EXPECT_LE(text, bound.text);
        EXPECT_LE(longest, bound.longest);
    }
}

} // namespace
