#include "view/toolpath.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using view::MoveKind;
using view::ReadProblem;

// One line read after some lines that set up the modal state.
struct LineCase
{
    const char *name;
    std::vector<const char *> before;
    const char *line;
    ReadProblem problem;
    const char *detail;
    bool moved;
    MoveKind kind;
    double x, y, z; // the tool's position after the line
};

constexpr auto T = MoveKind::Travel;
constexpr auto C = MoveKind::Cut;
constexpr auto ok = ReadProblem::None;

// A number of 401 digits, more than a double holds; its detail repeats only its beginning.
const std::string hugeWord = "Y1" + std::string(400, '0');
const std::string hugeLine = "G00 " + hugeWord;
const std::string hugeDetail = "Y1" + std::string(62, '0') + "…";

const LineCase lineCases[] = {
    // The programs' own lines.
    { "cutting line", {}, "G01 Z-.3 X12.5 Y40", ok, "", true, C, 12.5, 40, -0.3 },
    { "travel line", {}, "G00 Z2", ok, "", true, T, 0, 0, 2 },
    { "position words after a travel line move at travel", { "G00 Z2" }, "X50 Y50", ok, "", true, T,
            50, 50, 2 },
    { "position words after a plunge cut", { "G01 Z-0.3" }, "X1 Y1", ok, "", true, C, 1, 1, -0.3 },
    { "footer's return to the origin", { "G00 Z2", "X5 Y5", "M5" }, "X0.0 Y0.0", ok, "", true, T, 0,
            0, 2 },
    { "feed rate alone", {}, "F120", ok, "", false, T, 0, 0, 0 },
    { "header's first line", {}, "G90 G80 G40 M3", ok, "", false, T, 0, 0, 0 },
    { "origin declared", {}, "G92 X0 Y0 Z0", ok, "", false, T, 0, 0, 0 },
    { "travel text as depth word", { "G00 Z2" }, "G00 Z2 X2 Y1", ok, "", true, T, 2, 1, 2 },
    { "a depth that rounds to nothing", {}, "G01 Z-.000 X12.5 Y40", ok, "", true, C, 12.5, 40, 0 },
    { "travel to where the tool is moves nothing", { "G00 Z2" }, "G00 Z2", ok, "", false, T, 0, 0,
            2 },
    // Word shapes.
    { "no blanks, lower case", {}, "g01z-.3x12.5y40", ok, "", true, C, 12.5, 40, -0.3 },
    { "words in any order", {}, "Y40 X12.5 Z-.3 G01", ok, "", true, C, 12.5, 40, -0.3 },
    { "one-digit codes", {}, "G1 X1", ok, "", true, C, 1, 0, 0 },
    { "blank between letter and number", { "G00 Z2" }, "X 12.5 Y\t40", ok, "", true, T, 12.5, 40,
            2 },
    { "plus sign and leading point", {}, "G01 X+.5", ok, "", true, C, 0.5, 0, 0 },
    { "trailing point", {}, "G01 X-.5 Y2.", ok, "", true, C, -0.5, 2, 0 },
    { "line number and spindle speed", {}, "N10 G01 X1 S1000 M3", ok, "", true, C, 1, 0, 0 },
    { "feed in the line of the move", {}, "G01 X1 F300", ok, "", true, C, 1, 0, 0 },
    { "CR at the end", {}, "G00 Z2\r", ok, "", true, T, 0, 0, 2 },
    // Comments and empty lines.
    { "comment inside a line", {}, "G01 X1 (to the right) Y2", ok, "", true, C, 1, 2, 0 },
    { "semicolon comment", {}, "G01 X1 ; Y2 is no word", ok, "", true, C, 1, 0, 0 },
    { "comment alone", {}, "(made by hand)", ok, "", false, T, 0, 0, 0 },
    { "empty line", {}, "", ok, "", false, T, 0, 0, 0 },
    { "percent line", {}, " % ", ok, "", false, T, 0, 0, 0 },
    // Modal state.
    { "motion mode carried across lines", { "G01 Z-.3", "X1" }, "Y1", ok, "", true, C, 1, 1, -0.3 },
    { "feed rate changes no motion mode", { "G00 Z2", "F100" }, "X3", ok, "", true, T, 3, 0, 2 },
    { "G92 shifts the coordinates", { "G00 X10 Y10", "G92 X0 Y0" }, "X5 Y5", ok, "", true, T, 15,
            15, 0 },
    { "incremental distances", { "G01 X1 Y1", "G91" }, "X1", ok, "", true, C, 2, 1, 0 },
    { "back to absolute distances", { "G91", "G01 X1", "G90" }, "X3", ok, "", true, C, 3, 0, 0 },
    { "a bad line changes no mode", { "G00 Z2", "G01 Z-0,3" }, "X1 Y1", ok, "", true, T, 1, 1, 2 },
    // What the programs written for a controller hold besides moves.
    { "units, distances, plane and feed mode with a feed", {}, "G21 G90 G17 G94 F120", ok, "",
            false, T, 0, 0, 0 },
    { "the first work coordinate system", {}, "G54", ok, "", false, T, 0, 0, 0 },
    { "motion mode alone", { "G90 G80" }, "G0", ok, "", false, T, 0, 0, 0 },
    { "spindle start with its speed", {}, "M3 S10000", ok, "", false, T, 0, 0, 0 },
    { "a pause", {}, "G4 P3", ok, "", false, T, 0, 0, 0 },
    { "path blending with a tolerance", {}, "G64 P0.01", ok, "", false, T, 0, 0, 0 },
    { "work zero at the tool", { "G00 X10 Y10 Z1", "G10 L20 P1 X0 Y0 Z0" }, "G00 X5", ok, "", true,
            T, 15, 10, 1 },
    { "a pause with an axis", {}, "G4 P1 X2", ReadProblem::ConflictingCodes, "G4", false, T, 0, 0,
            0 },
    { "a pause without its time", {}, "G4", ReadProblem::MissingAxis, "G4", false, T, 0, 0, 0 },
    { "a negative pause", {}, "G4 P-1", ReadProblem::OutOfRange, "P-1", false, T, 0, 0, 0 },
    { "a P word no code takes", {}, "G01 X1 P2", ReadProblem::UnknownWord, "P2", false, T, 0, 0,
            0 },
    { "an L word without G10", {}, "L20", ReadProblem::UnknownWord, "L20", false, T, 0, 0, 0 },
    { "another G10 than the work zero", {}, "G10 L2 P1 X0", ReadProblem::UnknownCode, "G10", false,
            T, 0, 0, 0 },
    { "the work zero of another system", {}, "G10 L20 P2 X0", ReadProblem::UnknownCode, "G10",
            false, T, 0, 0, 0 },
    { "the work zero without an axis", {}, "G10 L20 P1", ReadProblem::MissingAxis, "G10", false, T,
            0, 0, 0 },
    { "the work zero with a motion", {}, "G0 G10 L20 P1 X0", ReadProblem::ConflictingCodes, "G10",
            false, T, 0, 0, 0 },
    { "G92 with G10", {}, "G92 G10 L20 P1 X0", ReadProblem::ConflictingCodes, "G10", false, T, 0, 0,
            0 },
    // Lines that cannot be read.
    { "comma in a number", {}, "G01 Z-0,3", ReadProblem::UnknownCharacter, ",", false, T, 0, 0, 0 },
    { "empty travel height", {}, "G00 Z", ReadProblem::MissingNumber, "Z", false, T, 0, 0, 0 },
    { "empty feed rate", {}, "F", ReadProblem::MissingNumber, "F", false, T, 0, 0, 0 },
    { "sign without digits", {}, "G01 X-.", ReadProblem::MissingNumber, "X", false, T, 0, 0, 0 },
    { "position words before any motion", {}, "X50 Y50", ReadProblem::NoMotionMode, "", false, T, 0,
            0, 0 },
    { "G80 cancels the motion mode", { "G00 Z2", "G90 G80 G40 M3" }, "X50 Y50",
            ReadProblem::NoMotionMode, "", false, T, 0, 0, 2 },
    { "arc", {}, "G02 X1 Y1 I1 J0", ReadProblem::UnknownCode, "G02", false, T, 0, 0, 0 },
    { "inches", {}, "G20", ReadProblem::UnknownCode, "G20", false, T, 0, 0, 0 },
    { "fractional code", {}, "G92.1", ReadProblem::UnknownCode, "G92.1", false, T, 0, 0, 0 },
    { "tool change", {}, "M6", ReadProblem::UnknownCode, "M6", false, T, 0, 0, 0 },
    { "unknown word", {}, "G01 X1 I1", ReadProblem::UnknownWord, "I1", false, T, 0, 0, 0 },
    { "axis twice", {}, "G01 X1 X2", ReadProblem::RepeatedWord, "X2", false, T, 0, 0, 0 },
    { "two motions", {}, "G00 G01 X1", ReadProblem::ConflictingCodes, "G01", false, T, 0, 0, 0 },
    { "G92 with a motion", {}, "G01 G92 X1", ReadProblem::ConflictingCodes, "G92", false, T, 0, 0,
            0 },
    { "G92 without an axis", {}, "G92", ReadProblem::MissingAxis, "G92", false, T, 0, 0, 0 },
    { "feed rate of zero", {}, "F0", ReadProblem::BadFeed, "F0", false, T, 0, 0, 0 },
    { "comment left open", {}, "G01 X1 (to the", ReadProblem::OpenComment, "(", false, T, 0, 0, 0 },
    { "digits after a number", {}, "G01 X1 2", ReadProblem::UnknownCharacter, "2", false, T, 0, 0,
            0 },
    { "two points in a number", {}, "G01 X1.2.3", ReadProblem::UnknownCharacter, ".", false, T, 0,
            0, 0 },
    { "letter outside ASCII", {}, "G01 X1 é", ReadProblem::UnknownCharacter, "é", false, T, 0, 0,
            0 },
    { "a position beyond reach", {}, "G01 X1000001", ReadProblem::OutOfRange, "X1000001", false, T,
            0, 0, 0 },
    { "digits beyond any double", {}, hugeLine.c_str(), ReadProblem::OutOfRange, hugeDetail.c_str(),
            false, T, 0, 0, 0 },
    { "incremental steps out of reach", { "G91", "G01 X600000" }, "X600000",
            ReadProblem::OutOfRange, "X", false, T, 600000, 0, 0 },
    { "usage text", {}, "Vorlix Használata", ReadProblem::MissingNumber, "V", false, T, 0, 0, 0 },
};

TEST(GcodeReader, lineTable)
{
    for (const LineCase &c : lineCases) {
        SCOPED_TRACE(c.name);
        view::GcodeReader reader;
        for (const char *line : c.before)
            reader.read(line);
        const view::ReadLine read = reader.read(c.line);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.detail, c.detail);
        EXPECT_EQ(reader.moved(), c.moved);
        if (c.moved) {
            EXPECT_EQ(reader.moveKind(), c.kind);
        }
        EXPECT_DOUBLE_EQ(reader.position().x, c.x);
        EXPECT_DOUBLE_EQ(reader.position().y, c.y);
        EXPECT_DOUBLE_EQ(reader.position().z, c.z);
    }
}

// A program made of typed field texts may hold a decimal comma; read as a point on request, and
// only in a number.
TEST(GcodeReader, commasAsPointsOnRequest)
{
    const struct
    {
        const char *line;
        ReadProblem problem;
        double z;
    } cases[] = {
        { "G00 Z2,5", ok, 2.5 },
        { "G01 Z-0,3", ok, -0.3 },
        { "G00 Z,5", ok, 0.5 },
        { "G00 Z2,", ok, 2 },
        { "G00 Z2,5,1", ReadProblem::UnknownCharacter, 0 },
        { "G00 Z2.5,1", ReadProblem::UnknownCharacter, 0 },
        { "G00 Z2 ,5", ReadProblem::UnknownCharacter, 0 },
        { "G00 Z1234,5678", ok, 1234.5678 },
        { "G00 Z0,12345678901234567", ok, 0.12345678901234567 }, // beyond the short digits
        { "G00 Z1000000,5", ReadProblem::OutOfRange, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        view::GcodeReader reader;
        reader.readCommasAsPoints(true);
        EXPECT_EQ(reader.read(c.line).problem, c.problem);
        EXPECT_EQ(reader.position().z, c.z);
    }
    view::GcodeReader plain;
    EXPECT_EQ(plain.read("G00 Z2,5").problem, ReadProblem::UnknownCharacter);
}

// Numbers are read to the double nearest to them, as from_chars reads them, whatever their
// shape: a fixed set of pseudo-random digit strings with the point anywhere.
TEST(GcodeReader, numbersReadAsFromChars)
{
    std::mt19937 random(14);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string number = random() % 2 ? "-" : "";
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                number += '.';
            number += static_cast<char>('0' + random() % 10);
        }
        double expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        if (std::abs(expected) > view::GcodeReader::reach)
            continue;
        SCOPED_TRACE(number);
        view::GcodeReader reader;
        reader.read("G01 X" + number);
        EXPECT_EQ(reader.position().x, expected);
    }
}

// Any bytes at all: every line is counted, read or reported, and what is read stays finite and
// within reach. Lines are made of the characters G-code lines hold, mostly, and any byte.
TEST(Toolpath, anyBytesGiveFinitePositions)
{
    std::mt19937 random(140);
    const std::string alphabet = "GXYZFMNSgxyz0123456789.-+ ;(),%\t\r";
    view::Toolpath toolpath;
    const std::size_t lines = 50000;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line;
        const std::size_t length = random() % 24;
        for (std::size_t c = 0; c < length; ++c)
            line += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                      : alphabet[random() % alphabet.size()];
        toolpath.addLine(line);
    }
    const view::ProgramFigures &figures = toolpath.figures();
    EXPECT_EQ(figures.lines, lines);
    EXPECT_GT(figures.unreadableLines, 0u);
    EXPECT_LT(figures.unreadableLines, lines);
    EXPECT_GT(toolpath.points().size(), 0u);
    EXPECT_EQ(toolpath.unreadable().size(),
            std::min<std::size_t>(figures.unreadableLines, view::Toolpath::keptUnreadable));
    for (const view::ToolPoint &point : toolpath.points())
        for (float value : { point.x, point.y, point.z })
            ASSERT_LE(std::abs(value), view::GcodeReader::reach);
    EXPECT_TRUE(std::isfinite(figures.cutLength + figures.travelLength + figures.minutes));
}

view::Toolpath read(std::initializer_list<const char *> lines)
{
    view::Toolpath toolpath;
    for (const char *line : lines)
        toolpath.addLine(line);
    return toolpath;
}

TEST(Toolpath, badLineIsReportedWithItsNumberAndKeptOutOfThePicture)
{
    // bmpraster without "Fekete a legmélyebb" and a cut depth typed with a comma: the
    // full-depth word standing alone keeps the comma.
    const view::Toolpath toolpath = read({ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2",
            "G01 Z-0,3", "X1 Y1", "G00 Z", "M30" });
    const view::ProgramFigures &figures = toolpath.figures();
    EXPECT_EQ(figures.lines, 8u);
    EXPECT_EQ(figures.unreadableLines, 2u);
    ASSERT_EQ(toolpath.unreadable().size(), 2u);
    EXPECT_EQ(toolpath.unreadable()[0].number, 5u);
    EXPECT_EQ(toolpath.unreadable()[0].text, "G01 Z-0,3");
    EXPECT_EQ(toolpath.unreadable()[0].problem, ReadProblem::UnknownCharacter);
    EXPECT_EQ(toolpath.unreadable()[0].detail, ",");
    EXPECT_EQ(toolpath.unreadable()[1].number, 7u);
    EXPECT_EQ(toolpath.unreadable()[1].problem, ReadProblem::MissingNumber);
    // Without the bad line the position words travel at travel height: no cut is invented.
    ASSERT_EQ(toolpath.points().size(), 2u);
    EXPECT_EQ(toolpath.points()[1].kind, MoveKind::Travel);
    EXPECT_FLOAT_EQ(toolpath.points()[1].x, 1);
    EXPECT_FLOAT_EQ(toolpath.points()[1].z, 2);
    EXPECT_FALSE(figures.hasCut);
}

struct PrefixCase
{
    const char *name;
    std::string text;
    std::size_t bytes;
    std::string prefix;
};

TEST(GcodeReader, textPrefixEndsBetweenCharacters)
{
    const PrefixCase cases[] = {
        { "shorter than the bound", "G01 X1", 10, "G01 X1" },
        { "cut in ASCII", "G01 X1", 3, "G01" },
        { "a two-byte character not split", "xé", 2, "x" },
        { "a two-byte character whole", "xé", 3, "xé" },
        { "a four-byte character not split", "a😀", 4, "a" },
        { "bytes that are no UTF-8 cut where they are", std::string(8, '\x80'), 5,
                std::string(5, '\x80') },
        { "nothing", "", 4, "" },
    };
    for (const PrefixCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view::textPrefix(c.text, c.bytes), c.prefix);
    }
}

// A file that is no program may hold a line of a gigabyte: it is counted and reported like
// any other, with its beginning and its length kept, never all of it.
TEST(Toolpath, aVeryLongLineKeepsItsBeginningOnly)
{
    const std::string comma = "G01 Z-0," + std::string(std::size_t(4) << 20, '3');
    const std::string digits = "G01 X" + std::string(std::size_t(3) << 20, '7');
    view::Toolpath toolpath;
    for (const std::string &line : { std::string("F100"), comma, digits, std::string("G01 Z") })
        toolpath.addLine(line);
    ASSERT_EQ(toolpath.unreadable().size(), 3u);
    const view::UnreadableLine &first = toolpath.unreadable()[0];
    EXPECT_EQ(first.number, 2u);
    EXPECT_EQ(first.text, comma.substr(0, view::Toolpath::keptBytes));
    EXPECT_EQ(first.length, comma.size());
    EXPECT_TRUE(first.cut());
    EXPECT_EQ(first.detail, ",");
    const view::UnreadableLine &second = toolpath.unreadable()[1];
    EXPECT_EQ(second.problem, ReadProblem::OutOfRange);
    EXPECT_EQ(second.text.size(), view::Toolpath::keptBytes);
    EXPECT_EQ(second.detail, "X" + std::string(view::detailBytes - 1, '7') + "…");
    EXPECT_FALSE(toolpath.unreadable()[2].cut());
    EXPECT_EQ(toolpath.unreadable()[2].text, "G01 Z");
    EXPECT_LT(toolpath.memoryBytes(), std::size_t(64) << 10);
}

TEST(Toolpath, readsTextWithAnyLineEnd)
{
    const view::Toolpath toolpath = view::readProgramText("G00 Z2\r\nX1\nX2\rX3\r\n\r\nX4");
    EXPECT_EQ(toolpath.figures().lines, 6u); // the empty line counts
    ASSERT_EQ(toolpath.points().size(), 5u);
    EXPECT_FLOAT_EQ(toolpath.points()[4].x, 4);
    EXPECT_EQ(view::readProgramText("G00 Z2\r\n").figures().lines, 1u);
    EXPECT_EQ(view::readProgramText("").figures().lines, 0u);
    for (const char *text : { "G00 Z2\r\nX1\nX2\rX3\r\n\r\nX4", "G00 Z2\r\n", "", "\n\r", "a" })
        EXPECT_EQ(view::countLines(text), view::readProgramText(text).figures().lines) << text;
}

TEST(Toolpath, aPauseCountsInTheTime)
{
    const view::Toolpath toolpath = read({ "F60", "G4 P30", "G01 X60", "G4 P1.5" });
    EXPECT_DOUBLE_EQ(toolpath.figures().minutes, 0.5 + 1.0 + 0.025);
    EXPECT_EQ(toolpath.points().size(), 1u);
}

TEST(Toolpath, moveWithoutFeedRateLeavesTheTimeUnknown)
{
    EXPECT_FALSE(read({ "G00 Z2" }).figures().timeKnown);
    EXPECT_TRUE(read({ "F100", "G00 Z2" }).figures().timeKnown);
    const view::Toolpath twoFeeds = read({ "F100", "G01 X100", "F50", "X200" });
    EXPECT_TRUE(twoFeeds.figures().feedChanges);
    EXPECT_DOUBLE_EQ(twoFeeds.figures().firstFeed, 100);
    EXPECT_DOUBLE_EQ(twoFeeds.figures().minutes, 1.0 + 2.0); // each move at its own F
}

// The figures of a whole listing, worked out by hand beside each case.
struct FigureCase
{
    const char *name;
    std::vector<const char *> lines;
    std::size_t cutMoves, travelMoves;
    double cutLength, travelLength;
    double shallowest, deepest;
    double minX, maxX, minY, maxY;
};

const double sqrt2 = std::sqrt(2.0);
const double sqrt5 = std::sqrt(5.0);

const FigureCase figureCases[] = {
    // bmptrace, one isolated pixel at (5, 5) of a 10 × 10 drawing on 100 × 100 mm, a lift to it.
    // Travel: Z 0→2 (2), to X50 Y50 (50√2), Z −0.3→2 (2.3), home (50√2). Cut: the plunge, 2.3.
    { "bmptrace, one isolated pixel",
            { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "X50 Y50", "G01 Z-0.3 X50 Y50",
                    "G00 Z2", "M5", "X0.0 Y0.0", "M30" },
            1, 4, 2.3, 2 + 50 * sqrt2 + 2.3 + 50 * sqrt2, 0.3, 0.3, 50, 50, 50, 50 },
    // bmptrace, a short line (3, 2) to (5, 2): the first cut descends from the origin on its
    // way, √(30² + 80² + 0.3²), then two steps of 10. Travel: Z −0.3→2, then home √(50² + 80²).
    { "bmptrace, a short line",
            { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G01 Z-0.3 X30 Y80", "G01 Z-0.3 X40 Y80",
                    "G01 Z-0.3 X50 Y80", "G00 Z2", "M5", "X0.0 Y0.0", "M30" },
            3, 2, std::sqrt(7300.09) + 20, 2.3 + std::sqrt(8900.0), 0.3, 0.3, 0, 50, 0, 80 },
    // bmpraster 4 × 2 with "Fekete a legmélyebb". Travel: Z 0→2 (2); X0 Y2 (2); X1 Y2 (1);
    // Z −.151→2 (2.151); X3 Y1, X2 Y1, X1 Y1 (1 each); Z −.301→2 (2.301); home (1): 13.452.
    // Cut: X1→2 with Z 2→−.301, √(1 + 2.301²); X2→3 with Z −.301→−.151, √(1 + .15²); X1→0
    // with Z 2→−.301 again. The travel lines repeated at travel height move nothing.
    { "bmpraster 4 × 2 program",
            { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "G00 Z2", "X0 Y2", "G00 Z2",
                    "X1 Y2", "G01 Z-.301 X2 Y2", "G01 Z-.151 X3 Y2", "G00 Z2", "X3 Y1", "G00 Z2",
                    "X2 Y1", "G00 Z2", "X1 Y1", "G01 Z-.301 X0 Y1", "G00 Z2", "M5", "X0.0 Y0.0",
                    "M30" },
            3, 9, 2 * std::sqrt(6.294601) + std::sqrt(1.0225), 13.452, 0.151, 0.301, 0, 3, 1, 2 },
    // Its optimised program: the same cuts; travel Z 0→2 (2), straight to X1 Y2 (√5), Z up
    // (2.151), straight to X1 Y1 (√5), Z up (2.301), home (1).
    { "bmpraster 4 × 2 optimised",
            { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "X1 Y2", "G01 Z-.301 X2 Y2",
                    "G01 Z-.151 X3 Y2", "G00 Z2", "X1 Y1", "G01 Z-.301 X0 Y1", "G00 Z2", "M5",
                    "X0.0 Y0.0", "M30" },
            3, 6, 2 * std::sqrt(6.294601) + std::sqrt(1.0225), 7.452 + 2 * sqrt5, 0.151, 0.301, 0,
            3, 1, 2 },
    // bmpraster 3 × 1 without the option. Cut: from X0 Y0 Z2 to X0 Y1 Z−.118, √(1 + 2.118²);
    // the plunge to −0.3 (.182); X1 at that depth (1). Travel: Z 0→2 (2); to X2 Y1 Z2 from
    // X1 Y1 Z−0.3, √(1 + 2.3²); home from X2 Y1 (√5).
    { "bmpraster 3 × 1 program",
            { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "G01 Z-.118 X0 Y1", "G01 Z-0.3",
                    "X1 Y1", "G00 Z2 X2 Y1", "G00 Z2", "M5", "X0.0 Y0.0", "M30" },
            3, 3, std::sqrt(5.485924) + 0.182 + 1, 2 + std::sqrt(6.29) + sqrt5, 0.118, 0.3, 0, 1, 0,
            1 },
    // Its optimised program differs only in the travel line standing twice, which moves
    // nothing the second time: the same figures.
    { "bmpraster 3 × 1 optimised",
            { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "G00 Z2", "G01 Z-.118 X0 Y1",
                    "G01 Z-0.3", "X1 Y1", "G00 Z2 X2 Y1", "M5", "X0.0 Y0.0", "M30" },
            3, 3, std::sqrt(5.485924) + 0.182 + 1, 2 + std::sqrt(6.29) + sqrt5, 0.118, 0.3, 0, 1, 0,
            1 },
};

TEST(Toolpath, figuresOfWholePrograms)
{
    for (const FigureCase &c : figureCases) {
        SCOPED_TRACE(c.name);
        view::Toolpath toolpath;
        for (const char *line : c.lines)
            toolpath.addLine(line);
        const view::ProgramFigures &f = toolpath.figures();
        EXPECT_EQ(f.lines, c.lines.size());
        EXPECT_EQ(f.unreadableLines, 0u);
        EXPECT_EQ(f.cutMoves, c.cutMoves);
        EXPECT_EQ(f.travelMoves, c.travelMoves);
        EXPECT_EQ(toolpath.points().size(), c.cutMoves + c.travelMoves);
        EXPECT_NEAR(f.cutLength, c.cutLength, 1e-9);
        EXPECT_NEAR(f.travelLength, c.travelLength, 1e-9);
        ASSERT_TRUE(f.hasCut);
        EXPECT_NEAR(f.shallowestCut, c.shallowest, 1e-12);
        EXPECT_NEAR(f.deepestCut, c.deepest, 1e-12);
        EXPECT_DOUBLE_EQ(f.cutMinX, c.minX);
        EXPECT_DOUBLE_EQ(f.cutMaxX, c.maxX);
        EXPECT_DOUBLE_EQ(f.cutMinY, c.minY);
        EXPECT_DOUBLE_EQ(f.cutMaxY, c.maxY);
        // Every move at F120, rapid ones too.
        ASSERT_TRUE(f.timeKnown);
        EXPECT_TRUE(f.hasFeed);
        EXPECT_FALSE(f.feedChanges);
        EXPECT_DOUBLE_EQ(f.firstFeed, 120);
        EXPECT_NEAR(f.minutes, (c.cutLength + c.travelLength) / 120, 1e-9);
        // With a rapid rate, the travel at that rate and the cuts still at F120.
        const std::optional<double> rapid = view::minutesWithRapids(f, 2400);
        ASSERT_TRUE(rapid);
        EXPECT_NEAR(*rapid, c.cutLength / 120 + c.travelLength / 2400, 1e-9);
    }
}

struct RapidCase
{
    const char *name;
    std::vector<const char *> lines;
    bool known;
    double minutes; // at 1000 mm / min for the rapid moves
};

// The time with rapid moves at a rate of their own: travel before any F is known then, a cut
// before it is not, and pauses count as they are.
TEST(Toolpath, rapidMovesAtARateOfTheirOwn)
{
    const RapidCase cases[] = {
        { "travel before F", { "G00 Z5", "F100", "G01 X100" }, true, 5.0 / 1000 + 1 },
        { "a cut before F", { "G01 X10", "F100", "G00 Z5" }, false, 0 },
        { "a pause", { "F100", "G4 P30", "G00 X1000" }, true, 0.5 + 1 },
        { "no moves", { "(empty)", "M30" }, true, 0 },
    };
    for (const RapidCase &c : cases) {
        SCOPED_TRACE(c.name);
        view::Toolpath toolpath;
        for (const char *line : c.lines)
            toolpath.addLine(line);
        const std::optional<double> minutes = view::minutesWithRapids(toolpath.figures(), 1000);
        ASSERT_EQ(minutes.has_value(), c.known);
        EXPECT_NEAR(minutes.value_or(0), c.minutes, 1e-12);
    }
    EXPECT_FALSE(read({ "(empty)" }).figures().hasMoves());
    EXPECT_TRUE(read({ "G00 Z1" }).figures().hasMoves());
    EXPECT_FALSE(view::minutesWithRapids(read({ "F100", "G00 Z1" }).figures(), 0));
}

// The cutter a program names in its comment block, as a controller's save writes it.
TEST(Toolpath, readsTheCutterTheCommentBlockNames)
{
    const view::Toolpath named = read({ "(bmpraster - GRBL 1.1)", "(Marofej: V-maro 3 mm 60 fok)",
            "G00 Z5", "(Marofej: sikmaro 1 mm)" });
    ASSERT_TRUE(named.namedCutter());
    EXPECT_EQ(named.namedCutter()->shape(), core::CutterShape::Vee); // the first one
    EXPECT_DOUBLE_EQ(static_cast<double>(named.namedCutter()->radius()), 1.5);
    EXPECT_FALSE(read({ "G00 Z5", "(Marofej: kalapacs 3 mm)" }).namedCutter());
}

} // namespace
