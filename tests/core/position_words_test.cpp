#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/position_words.h"
#include "core/sampling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Mapping
{
    int workWidth;
    int workHeight;
    int columns;
    int rows;
};

// Every column and row of the mapping, each asked for twice and in a shuffled order, against
// the words formatted from the machine position every time.
void expectSameAsFormatting(core::PositionWordTable &table, const Mapping &m, std::mt19937 &random)
{
    SCOPED_TRACE(testing::Message() << "work " << m.workWidth << " x " << m.workHeight
                                    << ", bitmap " << m.columns << " x " << m.rows);
    table.start(m.columns, m.rows);
    std::uniform_int_distribution<int> column(0, m.columns - 1);
    std::uniform_int_distribution<int> row(0, m.rows - 1);
    const int visits = 2 * (m.columns + m.rows);
    for (int i = 0; i < visits; ++i) {
        const int c = i < m.columns ? i : column(random);
        const int r = i < m.rows ? i : row(random);
        const double x = core::machineX(c, m.workWidth, m.columns);
        const double y = core::machineY(r, m.workHeight, m.rows);
        std::string expected = core::positionWords(x, y);
        core::replaceCommas(expected);
        ASSERT_EQ(table.positionWords(c, x, r, y), expected) << "column " << c << ", row " << r;
        ASSERT_EQ(table.xWord(c, x), core::xWord(x));
        ASSERT_EQ(table.yWord(r, y), core::yWord(y));
    }
}

TEST(PositionWordTable, sameWordsAsFormattingEveryTime)
{
    std::mt19937 random(1512);
    core::PositionWordTable table;
    const Mapping chosen[] = {
        { 100, 100, 1, 1 }, // a 1-pixel bitmap: X0 and the work height only
        { 100, 80, 1, 37 }, // 1 pixel wide
        { 100, 80, 37, 1 }, // 1 pixel high
        { 100, 100, 3, 7 }, // thirds and sevenths: long fractions that round
        { 1, 1, 9999, 7777 }, // steps far below the last decimal written
        { 7, 11, 9973, 4099 }, // prime sizes
        { 2000, 1000, 16384, 3 }, // the widest bitmap
        { 0, 0, 5, 5 }, // a work size of 0 writes X0 and Y0 everywhere
        { -100, -30, 6, 9 }, // negative work sizes
        { 2147483647, 2147483647, 3, 3 }, // the integer limit
    };
    for (const Mapping &m : chosen)
        expectSameAsFormatting(table, m, random);

    std::uniform_int_distribution<int> work(-50, 5000);
    std::uniform_int_distribution<int> side(1, 2000);
    for (int trial = 0; trial < 40; ++trial)
        expectSameAsFormatting(
                table, { work(random), work(random), side(random), side(random) }, random);
}

// A word is made once per pass: asking again gives the same stored text, whatever value comes
// with it, and a new pass forgets it.
TEST(PositionWordTable, wordsAreMadeOncePerPass)
{
    core::PositionWordTable table(4, 3);
    const std::string &first = table.xWord(2, 12.5);
    EXPECT_EQ(first, "X12.5");
    EXPECT_EQ(&table.xWord(2, 12.5), &first);
    EXPECT_EQ(table.xWord(2, 99.0), "X12.5"); // a column always comes with one value
    EXPECT_EQ(table.yWord(0, 40.0), "Y40");
    EXPECT_EQ(table.positionWords(2, 12.5, 0, 40.0), "X12.5 Y40");

    table.start(4, 3);
    EXPECT_EQ(table.xWord(2, 99.0), "X99");
    EXPECT_EQ(table.positionWords(3, 0.0, 2, 0.00004), "X0 Y0");
}

// The same double, bit for bit (so -0.0 is told from 0.0).
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The per-pass mapping of columns and rows gives exactly what mapping every time gives, in
// any order of asking, on the same sizes as the words.
TEST(MachineMapping, sameValuesAsMappingEveryTime)
{
    std::mt19937 random(2715);
    std::uniform_int_distribution<int> work(-50, 5000);
    std::uniform_int_distribution<int> side(1, 2000);
    std::vector<Mapping> mappings = {
        { 100, 100, 1, 1 },
        { 100, 80, 1, 37 },
        { 100, 80, 37, 1 },
        { 100, 100, 3, 7 },
        { 1, 1, 9999, 7777 },
        { 0, 0, 5, 5 },
        { -100, -30, 6, 9 }, // -0.0 at column 0
        { 2147483647, 2147483647, 16384, 3 },
    };
    for (int trial = 0; trial < 40; ++trial)
        mappings.push_back({ work(random), work(random), side(random), side(random) });
    for (const Mapping &m : mappings) {
        SCOPED_TRACE(testing::Message() << "work " << m.workWidth << " x " << m.workHeight
                                        << ", bitmap " << m.columns << " x " << m.rows);
        core::MachineMapping mapping(m.columns, m.rows);
        std::uniform_int_distribution<int> column(0, m.columns - 1);
        std::uniform_int_distribution<int> row(0, m.rows - 1);
        for (int i = 0; i < 2 * (m.columns + m.rows); ++i) {
            const int c = column(random);
            const int r = row(random);
            ASSERT_TRUE(
                    sameBits(mapping.x(c, m.workWidth), core::machineX(c, m.workWidth, m.columns)))
                    << "column " << c;
            ASSERT_TRUE(
                    sameBits(mapping.y(r, m.workHeight), core::machineY(r, m.workHeight, m.rows)))
                    << "row " << r;
        }
    }
}

// A bitmap without pixels raises what mapping it raises, at the first position asked for.
TEST(MachineMapping, aBitmapWithoutPixelsRaisesTheDivisionError)
{
    core::MachineMapping mapping(0, 0);
    EXPECT_THROW(mapping.x(0, 100), core::MathError);
    EXPECT_THROW(mapping.y(0, 0), core::MathError);
    core::MachineMapping noColumns(0, 5);
    EXPECT_THROW(noColumns.x(0, 100), core::MathError);
    EXPECT_EQ(noColumns.y(4, 50), core::machineY(4, 50, 5));
}

} // namespace
