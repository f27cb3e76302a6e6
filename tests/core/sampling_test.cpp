#include "core/errors.h"
#include "core/number_text.h"
#include "core/sampling.h"

#include "support/ascii_bitmap.h"
#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using testing_support::greyBitmap;

TEST(Sampling, greyValueIsTheRedComponent)
{
    core::Bitmap bitmap(3, 1);
    bitmap.setColour(0, 0, core::rgb(200, 0, 0));
    bitmap.setColour(1, 0, core::rgb(0, 200, 100));
    bitmap.setColour(2, 0, core::greyColour(128));
    EXPECT_EQ(core::greyValue(bitmap, 0, 0), 200);
    EXPECT_EQ(core::greyValue(bitmap, 1, 0), 0); // green and blue do not count
    EXPECT_EQ(core::greyValue(bitmap, 2, 0), 128);
}

TEST(Sampling, positionsOutsideTheBitmapReadWhite)
{
    const core::Bitmap bitmap = greyBitmap(2, 2, { 0, 0, 0, 0 });
    const struct
    {
        int column;
        int row;
    } outside[] = { { -1, 0 }, { 2, 0 }, { 0, -1 }, { 0, 2 }, { -1, -1 }, { 2, 2 } };
    for (const auto &p : outside) {
        SCOPED_TRACE(std::to_string(p.column) + "," + std::to_string(p.row));
        EXPECT_EQ(core::greyValue(bitmap, p.column, p.row), 255);
    }
    EXPECT_EQ(core::greyValue(core::Bitmap(), 0, 0), 255);
}

TEST(Sampling, backgroundIsTheLargestGreyValueWhereverItLies)
{
    const struct
    {
        const char *name;
        core::Bitmap bitmap;
        int background;
    } cases[] = {
        { "white page", testing_support::asciiBitmap({ "#.", ".." }), 255 },
        { "darkest at (0, 0)", greyBitmap(3, 2, { 0, 10, 20, 250, 30, 40 }), 250 },
        { "maximum in the last pixel", greyBitmap(2, 2, { 5, 6, 7, 8 }), 8 },
        { "maximum at (0, 0)", greyBitmap(2, 2, { 200, 6, 7, 8 }), 200 },
        { "one grey everywhere", greyBitmap(2, 1, { 77, 77 }), 77 },
        { "no pixels", core::Bitmap(), 255 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::backgroundValue(c.bitmap), c.background);
    }
    EXPECT_TRUE(core::isForeground(0, 255));
    EXPECT_FALSE(core::isForeground(255, 255));
}

TEST(Sampling, pixelsMapToMillimetresWithRowZeroAtTheTop)
{
    // A 50 x 30 bitmap on a work of 100 x 60 mm.
    EXPECT_EQ(core::machineX(0, 100, 50), 0.0);
    EXPECT_EQ(core::machineX(1, 100, 50), 2.0);
    EXPECT_EQ(core::machineX(49, 100, 50), 98.0);
    EXPECT_EQ(core::machineY(0, 60, 30), 60.0);
    EXPECT_EQ(core::machineY(1, 60, 30), 58.0);
    EXPECT_EQ(core::machineY(29, 60, 30), 2.0);

    // One millimetre per pixel, as after a load.
    for (int i = 0; i < 300; i += 37) {
        SCOPED_TRACE(i);
        EXPECT_EQ(core::machineX(i, 300, 300), i);
        EXPECT_EQ(core::machineY(i % 200, 200, 200), 200 - i % 200);
    }
}

TEST(Sampling, theScaleIsDividedFirstAndKeptInExtendedPrecision)
{
    // (2727 / 2377) x 1764 in extended precision, then stored; the exact 2727 x 1764 / 2377 and
    // a scale stored as a double both give another double.
    const double x = core::machineX(1764, 2727, 2377);
    EXPECT_EQ(x, 2023.7391670172487466);
    EXPECT_NE(x, 2023.7391670172485192);

    // 19 - (19 / 47) x 46 without storing the product: the exact 19 / 47 differs.
    const double y = core::machineY(46, 19, 47);
    EXPECT_EQ(y, 0.40425531914893619856);
    EXPECT_NE(y, 0.40425531914893614305);
}

TEST(Sampling, aZeroBitmapSizeRaisesTheDivisionError)
{
    const struct
    {
        const char *name;
        double (*map)(int, int, int);
        int work;
        const char *message;
    } cases[] = {
        { "X", core::machineX, 100, "Floating point division by zero" },
        { "X of width 0", core::machineX, 0, "Invalid floating point operation" },
        { "Y", core::machineY, 60, "Floating point division by zero" },
        { "Y of height 0", core::machineY, 0, "Invalid floating point operation" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(testing_support::throwsWith<core::MathError>(
                [&] { c.map(1, c.work, 0); }, c.message));
    }
}

TEST(Sampling, toleranceIsAQuarterOfTheCutterDiameter)
{
    EXPECT_EQ(core::positionTolerance(1.0L), 0.25);
    EXPECT_EQ(core::positionTolerance(0.3L), static_cast<double>(0.3L * 0.25L));
    EXPECT_EQ(core::positionTolerance(0.0L), 0.0);
}

// A value the arithmetic cannot hold is the overflow error, never an infinity that would
// reach a line as text.
TEST(Sampling, resultsBeyondTheirRangeRaiseTheOverflowError)
{
    EXPECT_THROW(core::positionTolerance(1e4000L), core::MathError);
    EXPECT_EQ(core::positionTolerance(1e300L), 2.5e299);
    EXPECT_THROW(core::depthFor(256, 1.189e4932L), core::MathError);
    EXPECT_NO_THROW(core::depthFor(255, 1.189e4932L));
    EXPECT_TRUE(testing_support::throwsWith<core::MathError>(
            [&] { core::positionTolerance(-1e4000L); }, "Floating point overflow"));
}

TEST(Sampling, moveFilterPassesOnlyBeyondTheToleranceOnOneAxis)
{
    const struct
    {
        const char *name;
        double x;
        double y;
        bool passes;
    } cases[] = {
        { "same position", 0.0, 0.0, false },
        { "exactly one tolerance on X", 0.25, 0.0, false },
        { "exactly one tolerance on Y", 0.0, -0.25, false },
        { "exactly one tolerance on both", 0.25, 0.25, false },
        { "within on both, though farther diagonally", 0.2, 0.2, false },
        { "beyond on X only", 0.2500001, 0.0, true },
        { "beyond on Y only", 0.0, 0.26, true },
        { "beyond on X, backwards", -0.3, 0.0, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        core::MoveFilter filter; // at (0, 0), as at start-up
        EXPECT_EQ(filter.passes(c.x, c.y, 0.25), c.passes);
        const core::Position last = filter.lastEmitted();
        EXPECT_EQ(last.x, c.passes ? c.x : 0.0);
        EXPECT_EQ(last.y, c.passes ? c.y : 0.0);
    }
}

TEST(Sampling, moveFilterComparesDistancesStoredAsDoubles)
{
    core::MoveFilter filter;
    ASSERT_TRUE(filter.passes(3e-17, 10.0, 0.25));
    // In extended precision 0.25000000000000006 - 3e-17 lies above 0.25; stored, it is 0.25.
    EXPECT_FALSE(filter.passes(std::nextafter(0.25, 1.0), 10.0, 0.25));
    EXPECT_EQ(filter.lastEmitted().x, 3e-17);
}

TEST(Sampling, lastEmittedPositionCarriesIntoTheNextGeneration)
{
    core::MoveFilter filter;
    // A first generation with a 1 mm cutter ends at (10, 20).
    double tolerance = core::positionTolerance(1.0L);
    EXPECT_TRUE(filter.passes(5.0, 20.0, tolerance));
    EXPECT_FALSE(filter.passes(5.1, 20.1, tolerance)); // does not move the last position
    EXPECT_TRUE(filter.passes(10.0, 20.0, tolerance));

    // The next one, with a 2 mm cutter, starts against (10, 20), not (0, 0).
    tolerance = core::positionTolerance(2.0L);
    EXPECT_FALSE(filter.passes(10.5, 19.5, tolerance));
    EXPECT_TRUE(filter.passes(0.0, 20.0, tolerance));
    EXPECT_EQ(filter.lastEmitted().x, 0.0);
    EXPECT_EQ(filter.lastEmitted().y, 20.0);
}

TEST(Sampling, depthFollowsTheGreyValue)
{
    const struct
    {
        int grey;
        const char *text;
    } cases[] = {
        { 0, "" }, // depth 0
        { 1, ".001" }, // 0.001176...
        { 128, ".151" }, // 0.150588...
        { 255, ".3" }, // the cut depth
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grey);
        EXPECT_EQ(core::numberText(core::depthFor(c.grey, 0.3L)), c.text);
    }
    EXPECT_EQ(core::depthFor(0, 0.3L), 0.0L);
    // 1/255 in extended precision lies slightly above 1/255: 255 steps, multiplied out
    // exactly in quadruple precision, exceed 1.
    EXPECT_GT(static_cast<__float128>(core::greyStep) * 255, static_cast<__float128>(1));
}

} // namespace
