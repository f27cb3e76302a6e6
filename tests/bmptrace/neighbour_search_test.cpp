/*
 * Checks what NeighbourSearch::next chooses from a given pixel. Among the foreground pixels
 * touching the current one, it takes the one with the fewest foreground neighbours of its own, but
 * at least one; ties go to the lower direction index, or to the previous direction when following
 * is on. If no neighbour qualifies, the nearest pixel is scanned for, the direction becomes none
 * and a distance of 5 or more asks for a lift. Drawn steps run through expectStep, while the last
 * test compares the search with LiteralSearch on random bitmaps.
 */
#include "bmptrace/foreground_index.h"
#include "bmptrace/neighbour_search.h"

#include "support/ascii_bitmap.h"
#include "support/direction_tables.h"
#include "support/literal_scan.h"
#include "support/pixel_printing.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <random>
#include <string>

namespace {

using bmptrace::ForegroundIndex;
using bmptrace::NeighbourSearch;
using bmptrace::Pixel;
using bmptrace::SearchResult;
using testing_support::asciiBitmap;
using testing_support::LiteralSearch;

// The random test counts from 0 up to and including this value, so it must lie above the eight
// direction indices for that loop to try them all.
constexpr int none = NeighbourSearch::none;

struct Options
{
    bool diagonalFirst; // "45 fokos mozgás"
    bool followDirection; // "Iránykövetés"
};

constexpr Options allOptions[] = { { false, false }, { true, false }, { false, true },
    { true, true } };

// One search step on a drawing, as the walk makes it: '#' foreground, '.' white background
// (or '9' for a background of 252), the current pixel drawn as background.
struct Step
{
    const char *name;
    std::initializer_list<std::string> rows;
    Pixel current;
    // Both directions are indices into the table that diagonalFirst selects, so one number can
    // mean two things: 0 is right in the clockwise table and down-right in the diagonal-first one.
    int previousDirection;
    Pixel next;
    bool found;
    bool lift;
    int chosenDirection;
};

// Makes a single call on a new index and a new search, so no step depends on the one before it.
// The direction and lift flag kept in the search are compared as well as the returned result,
// because the next call of a walk builds on the stored direction.
void expectStep(const Step &step, Options options, int background = 255)
{
    SCOPED_TRACE(testing::Message() << step.name << ", diagonal first " << options.diagonalFirst
                                    << ", follow direction " << options.followDirection);
    const core::Bitmap bitmap = asciiBitmap(step.rows);
    ForegroundIndex index;
    // The index has to be built with the same background that next receives, or the two would not
    // agree on which pixels are foreground.
    index.rebuild(bitmap, background);
    NeighbourSearch search;
    // Takes the place of an earlier call that went this way. A new search would otherwise start
    // with direction 0.
    search.setChosenDirection(step.previousDirection);
    const SearchResult result = search.next(bitmap, index, step.current, background,
            options.diagonalFirst, options.followDirection);
    EXPECT_EQ(result.next, step.next);
    EXPECT_EQ(result.found, step.found);
    EXPECT_EQ(result.lift, step.lift);
    EXPECT_EQ(search.chosenDirection(), step.chosenDirection);
    EXPECT_EQ(search.liftFlag(), step.lift);
}

// Seen from (2, 1), the pixels (3, 1), (2, 2) and (3, 2) each touch the other two, so all three
// count 2 and the tie rules alone decide. Copying an initializer_list does not copy its strings;
// as this one lives at namespace scope, the steps built from it can share them.
const std::initializer_list<std::string> threeEqualNeighbours = {
    "......",
    "...#..",
    "..##..",
    "......",
};

// From (2, 1) there are two candidates: (3, 1) touches the three pixels of column 4 and counts 3,
// while (1, 2) touches just (0, 3) and counts 1.
const std::initializer_list<std::string> fewestNeighbours = {
    "....#.",
    "...##.",
    ".#..#.",
    "#.....",
};

// A lone candidate with one neighbour beyond it is taken, and the chosen direction names it.
TEST(NeighbourSearchTest, directionTables)
{
    using testing_support::Offset;
    struct Case
    {
        const char *name;
        bool diagonalFirst;
    };
    const Case cases[] = {
        { "clockwise", false },
        { "diagonal first", true },
    };
    // The centre of a 5 x 5 bitmap leaves room for two steps in each direction: going right, the
    // pixels are (3, 2) and (4, 2).
    const Pixel current{ 2, 2 };
    for (const Case &c : cases)
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(testing::Message() << c.name << ", index " << i);
            // The expected offsets come from the support tables and not from the search, so a
            // changed order in the search shows up as a wrong index.
            const Offset offset = testing_support::directionTable(c.diagonalFirst)[i];
            const Pixel candidate{ current.column + offset.dx, current.row + offset.dy };
            core::Bitmap bitmap(5, 5);
            bitmap.setColour(candidate.column, candidate.row, core::greyColour(0));
            // This second pixel gives the candidate its one neighbour; without it the candidate
            // would count 0 and be left to the scan, which sets no direction. It lies two steps
            // from the centre, so it is no candidate itself.
            bitmap.setColour(
                    candidate.column + offset.dx, candidate.row + offset.dy, core::greyColour(0));
            ForegroundIndex index;
            index.rebuild(bitmap, 255);
            NeighbourSearch search;
            const SearchResult result =
                    search.next(bitmap, index, current, 255, c.diagonalFirst, false);
            EXPECT_EQ(result.next, candidate);
            EXPECT_TRUE(result.found);
            EXPECT_FALSE(result.lift);
            EXPECT_EQ(search.chosenDirection(), i);
        }
}

TEST(NeighbourSearchTest, workedExampleTies)
{
    struct Case
    {
        Options options;
        Step step;
    };
    // With a count of 2 everywhere, the lowest index wins: right in the clockwise table,
    // down-right in the diagonal-first one. Following overrides this only where the previous
    // direction holds a candidate: 2 and, diagonal first, 7 both lead down to (2, 2), while 5
    // points at background and none points nowhere, so both fall back to index 0.
    const Case cases[] = {
        { { false, false },
                { "clockwise", threeEqualNeighbours, { 2, 1 }, 0, { 3, 1 }, true, false, 0 } },
        { { true, false },
                { "diagonal first", threeEqualNeighbours, { 2, 1 }, 0, { 3, 2 }, true, false, 0 } },
        { { false, true },
                { "following down", threeEqualNeighbours, { 2, 1 }, 2, { 2, 2 }, true, false, 2 } },
        { { false, true },
                { "following up-left, no candidate", threeEqualNeighbours, { 2, 1 }, 5, { 3, 1 },
                        true, false, 0 } },
        { { false, true },
                { "following after a jump", threeEqualNeighbours, { 2, 1 }, none, { 3, 1 }, true,
                        false, 0 } },
        { { true, true },
                { "both, following down", threeEqualNeighbours, { 2, 1 }, 7, { 2, 2 }, true, false,
                        7 } },
        { { false, false },
                { "previous down without following", threeEqualNeighbours, { 2, 1 }, 2, { 3, 1 },
                        true, false, 0 } },
    };
    for (const Case &c : cases)
        expectStep(c.step, c.options);
}

TEST(NeighbourSearchTest, workedExampleFewestNeighboursFirst)
{
    struct Case
    {
        Options options;
        Step step;
    };
    // The smaller count goes before both the table order and the previous direction. Following to
    // the right, index 0 or 4 depending on the table, would lead to (3, 1) with 3 neighbours, but
    // the minimum is 1. Down-left has index 3 in both tables, so the expected direction is the
    // same throughout.
    const Case cases[] = {
        { { false, false },
                { "clockwise", fewestNeighbours, { 2, 1 }, 0, { 1, 2 }, true, false, 3 } },
        { { false, true },
                { "following right, count 3", fewestNeighbours, { 2, 1 }, 0, { 1, 2 }, true, false,
                        3 } },
        { { true, false },
                { "diagonal first", fewestNeighbours, { 2, 1 }, 0, { 1, 2 }, true, false, 3 } },
        { { true, true },
                { "both, following right, count 3", fewestNeighbours, { 2, 1 }, 4, { 1, 2 }, true,
                        false, 3 } },
    };
    for (const Case &c : cases)
        expectStep(c.step, c.options);
}

// The scan ignores the options and forgets the direction.
TEST(NeighbourSearchTest, workedExamplesOfTheScan)
{
    // In the first drawing (6, 0) is root 17 away, (0, 4) root 13 and (9, 9) root 113, so (0, 4)
    // wins and is near enough to need no lift. With nothing left, next stays on the current pixel.
    // The isolated neighbour touches the current pixel but counts 0, so it is reached by the scan
    // and the direction ends as none.
    const Step steps[] = {
        { "nearest of three",
                { "......#...", "..........", "..........", "..........", "#.........",
                        "..........", "..........", "..........", "..........", ".........#" },
                { 2, 1 }, 0, { 0, 4 }, true, false, none },
        { "only a far pixel",
                { "..........", "..........", "..........", "..........", "..........",
                        "..........", "..........", "..........", "..........", ".........#" },
                { 2, 1 }, 0, { 9, 9 }, true, true, none },
        { "nothing left",
                { "..........", "..........", "..........", "..........", "..........",
                        "..........", "..........", "..........", "..........", ".........." },
                { 2, 1 }, 3, { 2, 1 }, false, false, none },
        { "isolated neighbour", { ".......#", "........", "...#....", "........" }, { 2, 1 }, 0,
                { 3, 2 }, true, false, none },
    };
    // Running the same steps under the four option pairs shows that neither the table nor
    // following has a say once the scan takes over.
    for (const Options &options : allOptions)
        for (const Step &step : steps)
            expectStep(step, options);
}

// The jump needs a lift from 5 pixels on; a pixel 2 away is reached without one, yet the scan
// goes on past it and a nearer pixel later in scan order wins.
TEST(NeighbourSearchTest, scanDistances)
{
    // The limit is the straight distance: 3 across and 4 down make exactly 5 and lift, 4 across
    // and 2 down make root 20, about 4.47, and do not. In the last step (3, 1) at root 2 ends the
    // scan before (2, 3) at distance 1 is read.
    const Step steps[] = {
        { "3 and 4 away lifts", { "......", "......", "......", "......", ".....#" }, { 2, 0 }, 0,
                { 5, 4 }, true, true, none },
        { "5 in a row lifts", { ".......", "......#" }, { 1, 1 }, 0, { 6, 1 }, true, true, none },
        { "5 in a column lifts", { "..", "..", "..", "..", "..", ".#" }, { 1, 0 }, 0, { 1, 5 },
                true, true, none },
        { "root 20 does not lift", { ".....", ".....", "....#" }, { 0, 0 }, 0, { 4, 2 }, true,
                false, none },
        { "2 to the right", { ".....", "....#", "....." }, { 2, 1 }, 0, { 4, 1 }, true, false,
                none },
        { "2 to the right, then root 2 later", { ".....", "....#", ".#..." }, { 2, 1 }, 0, { 1, 2 },
                true, false, none },
        { "up-right before a nearer pixel below", { ".....", "...#.", ".....", "..#.." }, { 2, 2 },
                0, { 3, 1 }, true, false, none },
    };
    for (const Step &step : steps)
        expectStep(step, { false, false });
}

TEST(NeighbourSearchTest, scanTies)
{
    // Equal distances keep the pixel read first, so only a strictly nearer one may replace it. The
    // four pixels of the first drawing are all 3 away and the top one wins. On the crossed
    // diagonals (5, 1) beats (1, 5), both root 8 away, which shows that the row decides before the
    // column.
    const Step steps[] = {
        { "upper row of four",
                { "...#...", ".......", ".......", "#.....#", ".......", ".......", "...#..." },
                { 3, 3 }, 0, { 3, 0 }, true, false, none },
        { "left column in one row",
                { ".......", ".......", ".......", "#.....#", ".......", ".......", "...#..." },
                { 3, 3 }, 0, { 0, 3 }, true, false, none },
        { "upper row on a diagonal",
                { ".......", ".#.....", ".......", ".......", ".......", ".....#.", "......." },
                { 3, 3 }, 0, { 1, 1 }, true, false, none },
        { "upper row on crossed diagonals",
                { ".......", ".....#.", ".......", ".......", ".......", ".#.....", "......." },
                { 3, 3 }, 0, { 5, 1 }, true, false, none },
    };
    for (const Step &step : steps)
        expectStep(step, { false, false });
}

// Outside the bitmap is background whatever the background value: a white margin of 255 is no
// foreground on a background of 252 either.
TEST(NeighbourSearchTest, edgesAreBackground)
{
    struct Case
    {
        int background;
        Step step;
    };
    // If the margin counted as foreground on 252, (0, 0) in the edge case would gain its five
    // outside neighbours and count 6, while (1, 0) and (1, 2) would count 5 each and win. In the
    // first two cases the margin would turn isolated pixels into candidates and a direction would
    // be set.
    const Case cases[] = {
        // (0, 0) and (1, 2) have no foreground neighbour inside the bitmap.
        { 255,
                { "no candidate on white", { "#..", "...", ".#." }, { 0, 1 }, 0, { 0, 0 }, true,
                        false, none } },
        { 252,
                { "no candidate on 252", { "#99", "999", "9#9" }, { 0, 1 }, 0, { 0, 0 }, true,
                        false, none } },
        // (0, 0) counts (1, 0) only; (1, 0) and (1, 2) count two each.
        { 255,
                { "edge candidate on white", { "##.", "..#", ".##" }, { 0, 1 }, 0, { 0, 0 }, true,
                        false, 6 } },
        { 252,
                { "edge candidate on 252", { "##9", "99#", "9##" }, { 0, 1 }, 0, { 0, 0 }, true,
                        false, 6 } },
        { 252,
                { "corner stays inside", { "9#", "99" }, { 0, 0 }, 0, { 1, 0 }, true, false,
                        none } },
        { 252, { "alone in a corner", { "99", "99" }, { 1, 1 }, 0, { 1, 1 }, false, false, none } },
    };
    // The previous direction 0 points at background or outside the bitmap in these drawings, so
    // following has nothing to keep and both option pairs must give the same step.
    for (const Case &c : cases)
        for (const Options &options : { Options{ false, false }, Options{ false, true } })
            expectStep(c.step, options, c.background);
}

TEST(NeighbourSearchTest, firstCallFromForegroundOrigin)
{
    // Here the current pixel is still foreground, as it can be before a walk has overwritten
    // anything. Alone, it is found by the scan at distance 0. With (1, 0) beside it, it is that
    // pixel's one neighbour; if it were left out, (1, 0) would count 0 and the scan would return
    // the origin.
    const Step steps[] = {
        { "the origin itself", { "#..", "...", "..." }, { 0, 0 }, 0, { 0, 0 }, true, false, none },
        { "the origin counts as a neighbour", { "##.", "...", "..." }, { 0, 0 }, 0, { 1, 0 }, true,
                false, 0 },
    };
    for (const Step &step : steps)
        expectStep(step, { false, false });
}

// Following keeps the previous direction only when its count equals the minimum; a foreground
// neighbour with no neighbours of its own is never kept.
TEST(NeighbourSearchTest, directionFollowingNeedsTheMinimumCount)
{
    // In the first step (2, 0) and (1, 1) count 1 each, so down is kept although right has the
    // lower index. The row added in the second step raises (1, 1) to 4, and right wins with 1. In
    // the third, (0, 0) counts 0 and is passed over, and (2, 2) at index 1 wins its tie with (1,
    // 2) at index 2.
    const Step steps[] = {
        { "equal count kept", { "..#", ".#.", "..." }, { 1, 0 }, 2, { 1, 1 }, true, false, 2 },
        { "larger count not kept", { "..#", ".#.", "###" }, { 1, 0 }, 2, { 2, 0 }, true, false, 0 },
        { "lone foreground not kept", { "#..", "...", ".##" }, { 1, 1 }, 5, { 2, 2 }, true, false,
                1 },
        { "nothing qualifies", { "#..", "...", "..." }, { 1, 1 }, 5, { 0, 0 }, true, false, none },
    };
    for (const Step &step : steps)
        expectStep(step, { false, true });
}

// The chosen direction is kept from one call to the next, from 0 at the start, and a scan sets
// it to none.
TEST(NeighbourSearchTest, chosenDirectionSurvivesCalls)
{
    const core::Bitmap downOnly = asciiBitmap({ "...", "...", ".#.", ".#." });
    const core::Bitmap tie = asciiBitmap(threeEqualNeighbours);
    const core::Bitmap far = asciiBitmap({ "......", "......", "......", "......", ".....#" });
    // An index describes one bitmap, so each drawing gets its own, and each call below must be
    // given the matching pair.
    ForegroundIndex downIndex;
    downIndex.rebuild(downOnly, 255);
    ForegroundIndex tieIndex;
    tieIndex.rebuild(tie, 255);
    ForegroundIndex farIndex;
    farIndex.rebuild(far, 255);

    NeighbourSearch search;
    EXPECT_EQ(search.chosenDirection(), 0);
    EXPECT_FALSE(search.liftFlag());

    // (1, 2) is the sole candidate, with (1, 3) as its neighbour, so the search learns direction 2
    // from a real choice and not from setChosenDirection.
    EXPECT_EQ(search.next(downOnly, downIndex, { 1, 1 }, 255, false, true).next, (Pixel{ 1, 2 }));
    EXPECT_EQ(search.chosenDirection(), 2);
    // The tie shows whether the 2 was remembered: from a fresh start the answer would be (3, 1).
    EXPECT_EQ(search.next(tie, tieIndex, { 2, 1 }, 255, false, true).next, (Pixel{ 2, 2 }));
    EXPECT_EQ(search.chosenDirection(), 2);

    // The distance is root 41, about 6.4, so this call sets the lift flag as well as clearing the
    // direction.
    const SearchResult jump = search.next(far, farIndex, { 0, 0 }, 255, false, true);
    EXPECT_EQ(jump.next, (Pixel{ 5, 4 }));
    EXPECT_TRUE(jump.lift);
    EXPECT_TRUE(search.liftFlag());
    EXPECT_EQ(search.chosenDirection(), none);
    // The same question as before the jump now gets the other answer, because there is no
    // direction left to follow. The lift flag has to go back to false with this call and must not
    // stick from the jump.
    EXPECT_EQ(search.next(tie, tieIndex, { 2, 1 }, 255, false, true).next, (Pixel{ 3, 1 }));
    EXPECT_EQ(search.chosenDirection(), 0);
    EXPECT_FALSE(search.liftFlag());
}

// Every pixel of random bitmaps from 1 x 1 up, so that the block around the current pixel
// meets every edge and corner, with white and lower backgrounds, foreground current pixels
// among them, all options and every previous direction.
TEST(NeighbourSearchTest, choiceMatchesTheLiteralCountOnRandomBitmaps)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> side(1, 9);
    // Greys close to the backgrounds in use make equality with the background the deciding test.
    // About one pixel in six is background, so the neighbour counts are mostly high and vary from
    // pixel to pixel.
    std::uniform_int_distribution<int> grey(250, 255);
    for (int trial = 0; trial < 300; ++trial) {
        const int width = side(random);
        const int height = side(random);
        // Cycles through 255, 254 and 253. On 253 the greys 254 and 255 are foreground although
        // they are lighter, while the outside of the bitmap must still count as background.
        const int background = 255 - trial % 3;
        core::Bitmap bitmap(width, height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                bitmap.setColour(column, row, core::greyColour(grey(random)));
        // One index serves the whole trial, because no pixel is overwritten between the calls.
        ForegroundIndex index;
        index.rebuild(bitmap, background);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                for (const Options options : allOptions)
                    for (int previous = 0; previous <= none; ++previous) {
                        SCOPED_TRACE(testing::Message() << "trial " << trial << " at " << column
                                                        << ", " << row << " previous " << previous);
                        // Both searches are made anew for each combination, since next replaces
                        // the stored direction and the one under test would be lost after the
                        // first call.
                        NeighbourSearch search;
                        search.setChosenDirection(previous);
                        const SearchResult actual = search.next(bitmap, index, { column, row },
                                background, options.diagonalFirst, options.followDirection);
                        LiteralSearch literal;
                        literal.setChosenDirection(previous);
                        const SearchResult expected = literal.next(bitmap, { column, row },
                                background, options.diagonalFirst, options.followDirection);
                        // The direction is compared first because it tells the two ways apart:
                        // none means that the scan chose, an index means that a neighbour did. A
                        // different pixel is easier to trace with that known.
                        ASSERT_EQ(search.chosenDirection(), literal.chosenDirection());
                        ASSERT_EQ(actual.next, expected.next);
                        ASSERT_EQ(actual.found, expected.found);
                        ASSERT_EQ(actual.lift, expected.lift);
                    }
    }
}

} // namespace
