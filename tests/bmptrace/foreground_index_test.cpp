/*
 * Checks ForegroundIndex in two ways: on small bitmaps with known answers, and on random bitmaps
 * where its answers must equal those of a literal scan or search from the support code. An index
 * is a snapshot that rebuild takes of a bitmap for one background grey. Since nearest is given no
 * bitmap, a pixel overwritten later has to be passed on through erase, so the random tests change
 * bitmap and index as a pair before they ask again. Seeds are fixed, so a failure can be repeated
 * with the same standard library.
 */
#include "bmptrace/foreground_index.h"
#include "bmptrace/neighbour_search.h"

#include "core/extended.h"
#include "support/ascii_bitmap.h"
#include "support/literal_scan.h"
#include "support/pixel_printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using bmptrace::ForegroundIndex;
using bmptrace::NeighbourSearch;
using bmptrace::Pixel;
using bmptrace::SearchResult;
using testing_support::asciiBitmap;
using testing_support::jumpDistance;
using testing_support::literalForeground;
using testing_support::literalScan;
using testing_support::LiteralSearch;

// The background scan: the largest grey value.
int largestGrey(const core::Bitmap &bitmap)
{
    // Starting from a real pixel needs a bitmap of at least 1 x 1, which randomBitmap guarantees.
    // Red can stand for the grey because those bitmaps are painted with greyColour.
    int largest = bitmap.red(0, 0);
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column)
            largest = std::max(largest, bitmap.red(column, row));
    // With density 1.0 no pixel of the palette's background is left, so this is a foreground grey.
    // For black on white it is then 0, and the whole bitmap counts as background.
    return largest;
}

// The foreground list must not be empty, because randomBitmap picks an index from 0 to size() - 1.
// Its greys are darker than the background, so largestGrey returns the background as long as one
// background pixel remains.
struct Palette
{
    const char *name;
    int background;
    std::vector<int> foreground;
};

// Black on white; a darker background than the edge reads (the edge is still background);
// and foreground greys that differ from the background by one level only.
const std::array<Palette, 3> palettes{ {
        { "black on white", 255, { 0 } },
        { "greys on 200", 200, { 0, 90, 150 } },
        { "near white on white", 255, { 254, 0 } },
} };

// The two ends are special cases: 0.0 gives bitmaps without foreground, 1.0 gives bitmaps in which
// the palette's background does not occur.
constexpr std::array<double, 7> densities{ 0.0, 0.01, 0.05, 0.2, 0.5, 0.85, 1.0 };

// A random bitmap of 1 to 40 columns and rows; each pixel is foreground with the density.
core::Bitmap randomBitmap(std::mt19937 &random, const Palette &palette, double density)
{
    // The lower limit of 1 keeps red(0, 0) in largestGrey valid, and also the ranges 0 to width -
    // 1 and 0 to height - 1 from which the queries are drawn.
    std::uniform_int_distribution<int> side(1, 40);
    // Width and height are drawn in two statements to fix their order. As two arguments of one
    // call they could be drawn in either order, and the same seed could give different bitmaps.
    const int width = side(random);
    const int height = side(random);
    core::Bitmap bitmap(width, height, core::greyColour(palette.background));
    std::bernoulli_distribution isForeground(density);
    std::uniform_int_distribution<std::size_t> pick(0, palette.foreground.size() - 1);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (isForeground(random))
                bitmap.setColour(column, row, core::greyColour(palette.foreground[pick(random)]));
    return bitmap;
}

// Greys shrink to two signs, because what counts is whether a pixel equals the background: on 255
// a grey of 254 prints as '#', just like 0.
std::string describe(const core::Bitmap &bitmap, int background)
{
    std::string text = std::to_string(bitmap.width()) + " x " + std::to_string(bitmap.height())
            + ", background " + std::to_string(background) + ":\n";
    for (int row = 0; row < bitmap.height(); ++row) {
        for (int column = 0; column < bitmap.width(); ++column)
            text += bitmap.red(column, row) == background ? '.' : '#';
        text += '\n';
    }
    return text;
}

// Brings the literal scan into the form that nearest returns, so that one comparison covers both.
// The result holds a pixel in next even when nothing was found, so found has to decide.
std::optional<Pixel> literalNearest(const core::Bitmap &bitmap, Pixel from, int background)
{
    const SearchResult result = literalScan(bitmap, from, background);
    return result.found ? std::optional<Pixel>(result.next) : std::nullopt;
}

TEST(ForegroundIndexTest, emptyIndexHoldsNothing)
{
    // An index that was never rebuilt must already answer queries, and erasing from it must have
    // no effect.
    ForegroundIndex index;
    EXPECT_TRUE(index.empty());
    EXPECT_FALSE(index.contains({ 0, 0 }));
    EXPECT_EQ(index.nearest({ 0, 0 }), std::nullopt);
    index.erase({ 0, 0 });
    EXPECT_TRUE(index.empty());

    index.rebuild(asciiBitmap({ "...", "..." }), 255);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.nearest({ 1, 1 }), std::nullopt);

    // Rebuilding from a bitmap that was given no size must work too, and must leave nothing of the
    // 3 x 2 bitmap before it.
    index.rebuild(core::Bitmap(), 255);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.nearest({ 0, 0 }), std::nullopt);
}

TEST(ForegroundIndexTest, rebuildHoldsExactlyThePixelsThatDifferFromTheBackground)
{
    // Background 252 ('9'): black and every other grey are foreground, white too.
    const core::Bitmap bitmap = asciiBitmap({ "9#9.", "5999", "99#9" });
    ForegroundIndex index;
    index.rebuild(bitmap, 252);
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column) {
            SCOPED_TRACE(testing::Message() << "(" << column << ", " << row << ")");
            EXPECT_EQ(index.contains({ column, row }), bitmap.red(column, row) != 252);
        }
    // One step beyond each side of the 4 x 3 bitmap. Column 4 is the telling one: with rows laid
    // end to end it would be (0, 1), a foreground pixel, so the column has to be checked on its
    // own.
    EXPECT_FALSE(index.contains({ -1, 0 }));
    EXPECT_FALSE(index.contains({ 4, 0 }));
    EXPECT_FALSE(index.contains({ 0, 3 }));
    EXPECT_FALSE(index.contains({ 0, -1 }));

    // A second rebuild replaces everything, size included.
    index.rebuild(asciiBitmap({ "#" }), 255);
    EXPECT_TRUE(index.contains({ 0, 0 }));
    // (1, 0) was foreground in the first bitmap and would still be reported if old contents
    // survived. The query after it starts at (2, 2), which shows that the start may lie outside
    // the bitmap.
    EXPECT_FALSE(index.contains({ 1, 0 }));
    EXPECT_EQ(index.nearest({ 2, 2 }), (Pixel{ 0, 0 }));
}

TEST(ForegroundIndexTest, eraseRemovesHeldPixelsAndIgnoresOthers)
{
    ForegroundIndex index;
    index.rebuild(asciiBitmap({ "#.", ".#" }), 255);
    index.erase({ 1, 0 }); // background
    index.erase({ 5, 5 }); // outside
    index.erase({ -1, 0 });
    EXPECT_TRUE(index.contains({ 0, 0 }));
    EXPECT_TRUE(index.contains({ 1, 1 }));

    index.erase({ 0, 0 });
    // If this second erase were counted again, two held pixels minus two would make the index look
    // empty while (1, 1) is still there.
    index.erase({ 0, 0 }); // twice
    EXPECT_FALSE(index.contains({ 0, 0 }));
    EXPECT_FALSE(index.empty());
    EXPECT_EQ(index.nearest({ 0, 0 }), (Pixel{ 1, 1 }));

    index.erase({ 1, 1 });
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.nearest({ 0, 0 }), std::nullopt);
}

// Rows and bitmaps that span several 64-bit words, and more than 64 words, so the nearest pixel
// has to be found across empty words and empty rows.
TEST(ForegroundIndexTest, nearestAcrossWordAndRowBoundaries)
{
    struct Case
    {
        const char *name;
        int width;
        int height;
        std::vector<Pixel> pixels;
        std::vector<Pixel> erased;
        Pixel from;
        Pixel expected;
    };
    // Column 63 ends the first 64-bit word and 64 begins the second, so 66 to 63 and 60 to 64 each
    // cross a boundary. In the wide rows the start lies just off the middle: from 2600, column
    // 4990 is 2390 away and column 3 is 2597 away; from 2400 it is 2590 against 2397. In the tie,
    // rows 10 and 190 are both 90 from row 100.
    const Case cases[] = {
        { "left neighbour word", 200, 1, { { 63, 0 }, { 190, 0 } }, {}, { 66, 0 }, { 63, 0 } },
        { "right neighbour word", 200, 1, { { 10, 0 }, { 64, 0 } }, {}, { 60, 0 }, { 64, 0 } },
        { "last column", 130, 1, { { 0, 0 }, { 129, 0 } }, {}, { 100, 0 }, { 129, 0 } },
        { "first column", 130, 1, { { 0, 0 }, { 129, 0 } }, {}, { 60, 0 }, { 0, 0 } },
        { "across empty words", 5000, 1, { { 3, 0 }, { 4990, 0 } }, {}, { 2600, 0 }, { 4990, 0 } },
        { "across empty words leftward", 5000, 1, { { 3, 0 }, { 4990, 0 } }, {}, { 2400, 0 },
                { 3, 0 } },
        { "erased word falls back", 5000, 1, { { 3, 0 }, { 4990, 0 } }, { { 4990, 0 } },
                { 4900, 0 }, { 3, 0 } },
        { "across empty rows down", 1, 300, { { 0, 5 }, { 0, 250 } }, {}, { 0, 150 }, { 0, 250 } },
        { "across empty rows up", 1, 300, { { 0, 5 }, { 0, 250 } }, {}, { 0, 120 }, { 0, 5 } },
        { "erased row falls back", 1, 300, { { 0, 5 }, { 0, 250 } }, { { 0, 250 } }, { 0, 200 },
                { 0, 5 } },
        { "upper row on equal distance", 70, 200, { { 65, 190 }, { 65, 10 } }, {}, { 65, 100 },
                { 65, 10 } },
        { "diagonal beats straight farther", 100, 100, { { 50, 90 }, { 57, 57 } }, {}, { 50, 50 },
                { 57, 57 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core::Bitmap bitmap(c.width, c.height);
        for (const Pixel &pixel : c.pixels)
            bitmap.setColour(pixel.column, pixel.row, core::greyColour(0));
        ForegroundIndex index;
        index.rebuild(bitmap, 255);
        // Erasing after the rebuild leaves places that were occupied once. With column 4990 gone,
        // the search from 4900 must not stop at its word but go on to column 3, 4897 away.
        for (const Pixel &pixel : c.erased)
            index.erase(pixel);
        EXPECT_EQ(index.nearest(c.from), c.expected);
    }
}

// The scan ends at the first pixel closer than 2 in scan order, even when a nearer one follows,
// and the pixel the search stands on counts at distance 0.
TEST(ForegroundIndexTest, nearestTakesTheFirstAdjacentPixelInScanOrder)
{
    struct Case
    {
        const char *name;
        std::initializer_list<std::string> rows;
        Pixel from;
        Pixel expected;
    };
    // In the first case (1, 3) is 1 away and (2, 1) is root 2 away, but row 1 is read first and
    // root 2 is already below 2. In the last case (0, 0) is read first at root 20, so the scan
    // goes on and ends at (3, 2), before it reaches (4, 3).
    const Case cases[] = {
        { "up-right before below", { "...", "..#", "...", ".#.", "..." }, { 1, 2 }, { 2, 1 } },
        { "itself when first", { "...", ".#.", "..#" }, { 1, 1 }, { 1, 1 } },
        { "up-left before itself", { "#..", ".#.", "..." }, { 1, 1 }, { 0, 0 } },
        { "left before right", { "...", "#.#", "..." }, { 1, 1 }, { 0, 1 } },
        { "adjacent before the rest", { "#....", ".....", "...#.", "....#" }, { 4, 2 }, { 3, 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ForegroundIndex index;
        index.rebuild(asciiBitmap(c.rows), 255);
        EXPECT_EQ(index.nearest(c.from), c.expected);
    }
}

TEST(ForegroundIndexTest, nearestMatchesTheLiteralScanOnRandomBitmaps)
{
    std::mt19937 random(20240611);
    for (const Palette &palette : palettes)
        for (const double density : densities)
            for (int n = 0; n < 60; ++n) {
                core::Bitmap bitmap = randomBitmap(random, palette, density);
                // Fixed once per bitmap. The erasures below write this same value, so it stays the
                // largest grey through the 40 queries.
                const int background = largestGrey(bitmap);
                ForegroundIndex index;
                index.rebuild(bitmap, background);
                std::uniform_int_distribution<int> column(0, bitmap.width() - 1);
                std::uniform_int_distribution<int> row(0, bitmap.height() - 1);
                // Ask from random pixels, foreground ones among them, and erase a pixel now
                // and then, as the walk does, until nothing is left.
                for (int query = 0; query < 40; ++query) {
                    const Pixel from{ column(random), row(random) };
                    // The trace is built before the pixel is overwritten, so a failure prints the
                    // bitmap that the query saw.
                    SCOPED_TRACE(describe(bitmap, background));
                    SCOPED_TRACE(testing::Message() << palette.name << ", from (" << from.column
                                                    << ", " << from.row << ")");
                    const std::optional<Pixel> expected = literalNearest(bitmap, from, background);
                    ASSERT_EQ(index.nearest(from), expected);
                    // Odd queries change nothing, so the index is asked both right after an erase
                    // and again in the same state. At most 20 pixels go per bitmap, and without an
                    // answer there is nothing to erase.
                    if (expected && query % 2 == 0) {
                        bitmap.setColour(
                                expected->column, expected->row, core::greyColour(background));
                        index.erase(*expected);
                    }
                }
            }
}

// The walk over the index and the walk over the bitmap alone take the same steps.
TEST(ForegroundIndexTest, walkMatchesTheLiteralSearchOnRandomBitmaps)
{
    struct Options
    {
        bool diagonalFirst;
        bool followDirection;
    };
    constexpr Options options[] = { { false, false }, { true, false }, { false, true },
        { true, true } };
    std::mt19937 random(7);
    for (const Palette &palette : palettes)
        for (const double density : densities)
            for (int n = 0; n < 12; ++n) {
                const core::Bitmap original = randomBitmap(random, palette, density);
                const int background = largestGrey(original);
                const int pixelCount = original.width() * original.height();
                for (const Options &option : options) {
                    SCOPED_TRACE(describe(original, background));
                    SCOPED_TRACE(testing::Message()
                            << palette.name << ", diagonal first " << option.diagonalFirst
                            << ", follow direction " << option.followDirection);
                    // Each walk overwrites its own copy. On a shared bitmap a wrong pixel taken by
                    // one walk would also change what the other one sees.
                    core::Bitmap literalBitmap = original;
                    core::Bitmap indexedBitmap = original;
                    ForegroundIndex index;
                    index.rebuild(indexedBitmap, background);
                    // Both searches start anew for each pair of options, because they remember the
                    // chosen direction between calls and an old one could steer the next walk.
                    LiteralSearch literal;
                    NeighbourSearch indexed;
                    Pixel literalCurrent;
                    Pixel indexedCurrent;
                    // The loop sets no limit itself, so the assertion below does. A 3 x 2 bitmap
                    // has at most 6 foreground pixels: steps 0 to 5 can take one each, and step 6
                    // must find nothing.
                    for (int step = 0;; ++step) {
                        SCOPED_TRACE(testing::Message() << "step " << step);
                        // Every step but the last overwrites a foreground pixel.
                        ASSERT_LE(step, pixelCount);
                        const SearchResult expected = literal.next(literalBitmap, literalCurrent,
                                background, option.diagonalFirst, option.followDirection);
                        const SearchResult actual =
                                indexed.next(indexedBitmap, index, indexedCurrent, background,
                                        option.diagonalFirst, option.followDirection);
                        ASSERT_EQ(actual.next, expected.next);
                        ASSERT_EQ(actual.found, expected.found);
                        ASSERT_EQ(actual.lift, expected.lift);
                        ASSERT_EQ(indexed.chosenDirection(), literal.chosenDirection());
                        ASSERT_EQ(indexed.liftFlag(), expected.lift);
                        literalCurrent = expected.next;
                        indexedCurrent = actual.next;
                        // The overwriting comes before the check of found. On the last step it
                        // changes nothing, since next is then the pixel the walk already stands
                        // on.
                        literalBitmap.setColour(literalCurrent.column, literalCurrent.row,
                                core::greyColour(background));
                        indexedBitmap.setColour(indexedCurrent.column, indexedCurrent.row,
                                core::greyColour(background));
                        // The indexed search is given both bitmap and index, so the pixel has to
                        // leave both. If it stayed in the index, a later scan could return it
                        // again.
                        index.erase(indexedCurrent);
                        if (!actual.found)
                            break;
                    }
                    // The walk may end only because the foreground is used up; a pixel still held
                    // here was missed.
                    EXPECT_TRUE(index.empty());
                }
            }
}

} // namespace
