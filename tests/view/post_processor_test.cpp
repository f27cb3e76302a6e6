#include "view/controller_dialect.h"
#include "view/controller_writer.h"
#include "view/post_processor.h"
#include "view/program_comments.h"
#include "view/toolpath.h"

#include "core/errors.h"
#include "core/line_stream.h"

#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::Controller;
using Lines = std::vector<std::string>;

struct Collected final : core::LineSink
{
    Lines lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

core::Listing listingOf(const Lines &lines)
{
    core::Listing listing;
    for (const std::string &line : lines)
        listing.append(line);
    return listing;
}

core::ControllerJob jobFor(Controller controller)
{
    core::ControllerJob job;
    job.controller = controller;
    job.settings = core::defaultSettings(controller);
    job.description.program = "bmptrace 1.0";
    job.commasAsPoints = true;
    return job;
}

// The whole written program: both readings, as a save makes them.
Lines written(const Lines &program, const core::ControllerJob &job)
{
    const core::Listing listing = listingOf(program);
    const core::ListingSource source(listing);
    const core::ProgramMeasure measure = view::controllerWriter().measure(source, job);
    Collected collected;
    view::controllerWriter().write(source, job, measure, collected);
    return collected.lines;
}

// The written program without its comment block.
Lines body(const Lines &program, core::ControllerJob job)
{
    job.settings.comments = false;
    return written(program, job);
}

// bmptrace's program of a 10 × 10 drawing with a line of three pixels (3, 8) to (5, 8).
const Lines traceLine{ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "X3 Y8",
    "G01 Z-0.3 X3 Y8", "G01 Z-0.3 X4 Y8", "G01 Z-0.3 X5 Y8", "G00 Z2", "M5", "X0.0 Y0.0", "M30" };

TEST(PostProcessor, aDrawingForEachControllerAndZero)
{
    core::ControllerJob grbl = jobFor(Controller::Grbl);
    grbl.description.image = "line10.bmp";
    grbl.description.workWidth = 10;
    grbl.description.workHeight = 10;
    grbl.description.cutterDiameter = 1;
    grbl.description.depth = 0.3L;
    grbl.description.feed = 120;
    // The rise from Z0 to Z5, 8.544 mm to X3 Y8 and the lift of 5.3 mm, 2 mm of cut and
    // 9.434 mm home, all at 120 mm / min (11.44 s), the plunge of 5.3 mm at 60 (5.3 s) and a
    // pause of 3 s: 23.44 s, rounded up.
    EXPECT_EQ(written(traceLine, grbl),
            (Lines{ "(bmptrace 1.0 - GRBL 1.1)", "(Kep: line10.bmp)", "(Munkadarab: 10 x 10 mm)",
                    "(Marofej: sikmaro 1 mm)", "(Marasmelyseg: 0.3 mm)",
                    "(Maras sebesseg: 120 mm/perc)", "(Nullpont: G54)", "(Sorok: 21)",
                    "(Megmunkalasi ido: legfeljebb 0:00:24)", "G21 G90 G17 G94 F120", "G54",
                    "G0 Z5", "M3 S10000", "G4 P3", "G0 X3 Y8", "G1 Z-0.3 F60", "X5 F120", "G0 Z5",
                    "M5", "G0 X0 Y0", "M30" }));

    core::ControllerJob linuxCnc = jobFor(Controller::LinuxCnc);
    linuxCnc.settings.zero = core::WorkZero::ToolAtStart;
    linuxCnc.settings.park = core::Park::Stay;
    linuxCnc.settings.spinUpSeconds = 0;
    EXPECT_EQ(body(traceLine, linuxCnc),
            (Lines{ "G21 G90 G17 G94 F120", "G64 P0.01", "G54 G0", "G10 L20 P1 X0 Y0 Z0", "Z5",
                    "M3 S10000", "G0 X3 Y8", "G1 Z-0.3 F60", "X5 F120", "G0 Z5", "M5", "M30" }));

    core::ControllerJob mach3 = jobFor(Controller::Mach3);
    mach3.settings.zero = core::WorkZero::ToolAtStart;
    mach3.settings.mergeRuns = false;
    mach3.settings.spindleSpeed = 18000;
    mach3.settings.spinUpSeconds = 2.5;
    mach3.settings.plungeFeed = 40;
    mach3.settings.safeHeight = 1.5; // below the program's own travel height: that one stays
    EXPECT_EQ(body(traceLine, mach3),
            (Lines{ "G21 G90 G17 G94 F120", "G54", "G92 X0 Y0 Z0", "G0 Z2", "M3 S18000", "G4 P2.5",
                    "G0 X3 Y8", "G1 Z-0.3 F40", "X4 F120", "X5", "G0 Z2", "M5", "G0 X0 Y0",
                    "M30" }));
}

// bmpraster's first line ramps from the origin at travel height into the work, and its
// optimised travel lines rise diagonally out of it: both become vertical.
TEST(PostProcessor, rampsAndDiagonalExitsBecomeVertical)
{
    const Lines raster{ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "G01 Z-.22 X0 Y3",
        "X1 Y3", "X2 Y3", "X3 Y3", "G01 Z-.1 X4 Y3", "G00 Z2 X5 Y3", "G01 Z-.3 X6 Y3", "G00 Z2",
        "M5", "X0.0 Y0.0", "M30" };
    EXPECT_EQ(body(raster, jobFor(Controller::Grbl)),
            (Lines{ "G21 G90 G17 G94 F120", "G54", "G0 Z5", "M3 S10000", "G4 P3", "G0 X0 Y3",
                    "G1 Z-0.22 F60", "X3 F120", "X4 Z-0.1", "G0 Z5", "X6 Y3", "G1 Z-0.3 F60",
                    "G0 Z5", "M5", "G0 X0 Y0", "M30" }));
}

// A descent at one position inside the work is a plunge; so is a rapid one, which is written
// as a cut; the feed rate of each cut is the program's where it is made.
TEST(PostProcessor, plungesInsideTheWorkAndChangingFeeds)
{
    const Lines program{ "F100", "G00 Z1", "X1", "G01 Z-0.1", "Z-0.2", "X2", "F200", "X3",
        "G00 X4 Z-0.3", "G01 Z-0.5 F50", "Z-0.2", "G00 Z1" };
    core::ControllerJob job = jobFor(Controller::Grbl);
    job.settings.spinUpSeconds = 0;
    EXPECT_EQ(body(program, job),
            (Lines{ "G21 G90 G17 G94 F100", "G54", "G0 Z5", "M3 S10000", "G0 X1 Y0",
                    "G1 Z-0.2 F60", // the entry and the descent below it, one straight plunge
                    "X2 F100", "X3 F200", "X4 Z-0.3", "Z-0.5 F60", "Z-0.2 F50", "G0 Z5", "M5",
                    "G0 X0 Y0", "M30" }));
}

// The travel goes no lower than the safe height, nor lower than the program went between the
// exit and the entry: a program that clears its clamps keeps clearing them.
TEST(PostProcessor, travelKeepsTheProgramsOwnHeightWhenHigher)
{
    const Lines program{ "F100", "G01 X1 Z-1", "G00 Z2", "Z30", "X5", "Z2", "G01 Z-1", "G00 Z3",
        "X9" };
    core::ControllerJob job = jobFor(Controller::LinuxCnc);
    job.settings.spinUpSeconds = 0;
    job.settings.safeHeight = 4;
    EXPECT_EQ(body(program, job),
            (Lines{ "G21 G90 G17 G94 F100", "G64 P0.01", "G54", "G0 Z4", "M3 S10000", "G0 X1 Y0",
                    "G1 Z-1 F60", "G0 Z30", "X5 Y0", "G1 Z-1", "G0 Z4", "M5", "G0 X0 Y0", "M30" }));
}

// The merged runs: consecutive cuts on one line in space, in one direction, at one feed.
TEST(PostProcessor, straightRunsMerge)
{
    const struct
    {
        const char *name;
        Lines cuts; // after "F100" and the entry at X0 Y0 Z-1
        Lines written; // after the plunge
    } cases[] = {
        { "along an axis", { "X1", "X2", "X3" }, { "G1 Z-1 F60", "X3 F100" } },
        { "a diagonal, then on sloping", { "X1 Y1", "X2 Y2", "X2.5 Y2.5 Z-1.5", "X3 Y3 Z-2" },
                { "G1 Z-1 F60", "X2 Y2 F100", "X3 Y3 Z-2" } },
        { "back along the same line", { "X2", "X1" }, { "G1 Z-1 F60", "X2 F100", "X1" } },
        { "a hundred-thousandth off the line", { "X1", "X2", "X3 Y0.00001" },
                { "G1 Z-1 F60", "X2 F100", "X3 Y0.00001" } },
        { "a ten-billionth off the line", { "X1", "X2 Y0.0000000001", "X3" },
                { "G1 Z-1 F60", "X3 F100" } },
        { "another feed rate", { "X1", "X2 F50", "X3" }, { "G1 Z-1 F60", "X1 F100", "X3 F50" } },
        { "a descent below the entry joins the plunge", { "Z-2", "X1" },
                { "G1 Z-2 F60", "X1 F100" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Lines program{ "F100", "G01 X0 Y0 Z-1" };
        program.insert(program.end(), c.cuts.begin(), c.cuts.end());
        core::ControllerJob job = jobFor(Controller::Grbl);
        job.settings.spinUpSeconds = 0;
        const Lines lines = body(program, job);
        ASSERT_GT(lines.size(), 9u);
        EXPECT_EQ(Lines(lines.begin() + 5, lines.end() - 4), c.written);

        job.settings.mergeRuns = false;
        EXPECT_EQ(body(program, job).size(), 10 + c.cuts.size());
    }
}

TEST(PostProcessor, aCommaFromATypedFieldIsReadAsAPointInTheListingOnly)
{
    const Lines program{ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120,5", "G00 Z2,5", "X3 Y8",
        "G01 Z-0.3 X3 Y8", "G00 Z2,5", "M5", "X0.0 Y0.0", "M30" };
    core::ControllerJob job = jobFor(Controller::Grbl);
    job.settings.safeHeight = 1;
    const Lines lines = body(program, job);
    EXPECT_EQ(lines.front(), "G21 G90 G17 G94 F120.5");
    EXPECT_EQ(lines[2], "G0 Z2.5");

    job.commasAsPoints = false; // a program from elsewhere: read as the program view reads it
    EXPECT_TRUE(testing_support::throwsWith<core::ConvertError>([&] { body(program, job); },
            "Vezérlőnek nem menthető: a program 3. sora nem olvasható: „F120,5”."));
}

TEST(PostProcessor, unreadableLinesAndCutsWithoutFeedAreRefused)
{
    const struct
    {
        Lines program;
        const char *refusal;
    } cases[] = {
        { { "F120", "G00 Z" },
                "Vezérlőnek nem menthető: a program 2. sora nem olvasható: „G00 Z”." },
        { { "F120", "G01 Z--0.3" },
                "Vezérlőnek nem menthető: a program 2. sora nem olvasható: „G01 Z--0.3”." },
        { { "G00 Z2", "G02 X1 Y1 I1 J0" },
                "Vezérlőnek nem menthető: a program 2. sora nem olvasható: „G02 X1 Y1 I1 J0”." },
        { { "G00 Z2", "X1", "G01 Z-0.3" },
                "Vezérlőnek nem menthető: a program 3. sora előtolás (F) nélkül mar: "
                "„G01 Z-0.3”." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        EXPECT_TRUE(testing_support::throwsWith<core::ConvertError>(
                [&] { body(c.program, jobFor(Controller::Grbl)); }, c.refusal));
    }
    // A line of any length: the box shows its beginning.
    const auto accents = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "é";
        return text;
    };
    EXPECT_TRUE(testing_support::throwsWith<core::ConvertError>(
            [&] {
                body({ "F120", "G02 " + accents(199) }, jobFor(Controller::Grbl));
            },
            "Vezérlőnek nem menthető: a program 2. sora nem olvasható: „G02 " + accents(98)
                    + "…”."));
}

// A program that cuts nothing still sets the machine up and ends it.
TEST(PostProcessor, aProgramWithoutCuts)
{
    core::ControllerJob job = jobFor(Controller::Grbl);
    EXPECT_EQ(written({}, job),
            (Lines{ "(bmptrace 1.0 - GRBL 1.1)", "(Nullpont: G54)", "(Sorok: 12)",
                    "(Megmunkalasi ido: legfeljebb 0:00:03)", "G21 G90 G17 G94", "G54", "G0 Z5",
                    "M3 S10000", "G4 P3", "M5", "G0 X0 Y0", "M30" }));
}

// The comment block's line count and time are those of the written program as the program
// view reads it back.
TEST(PostProcessor, theCommentBlockCountsAndTimesTheWrittenProgram)
{
    const Lines raster{ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "G01 Z-.22 X0 Y30",
        "X10 Y30", "G01 Z-.1 X40 Y30", "G00 Z2 X50 Y30", "G01 Z-.3 X60 Y30", "G00 Z2", "M5",
        "X0.0 Y0.0", "M30" };
    for (const core::ControllerRow &row : core::controllerRows) {
        SCOPED_TRACE(row.key);
        core::ControllerJob job = jobFor(row.controller);
        job.settings.spinUpSeconds = 7.5;
        const Lines lines = written(raster, job);
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        const view::Toolpath readBack = view::readProgramText(text);
        EXPECT_EQ(readBack.figures().unreadableLines, 0u);
        EXPECT_TRUE(readBack.figures().timeKnown);
        const std::string count = "(Sorok: " + std::to_string(lines.size()) + ")";
        const std::string time = "(Megmunkalasi ido: legfeljebb "
                + view::clockText(readBack.figures().minutes) + ")";
        EXPECT_NE(std::find(lines.begin(), lines.end(), count), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), time), lines.end());
    }
}

TEST(ProgramComments, textsEveryControllerReadsAlike)
{
    EXPECT_EQ(view::commentText("Kép árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"),
            "Kep arvizturo tukorfurogep ARVIZTURO TUKORFUROGEP");
    EXPECT_EQ(view::commentText("rajz (2).png"), "rajz [2].png");
    EXPECT_EQ(view::commentText("mi?jo!~;\"x\\y\t"), "mi_jo____x_y_");
    EXPECT_EQ(view::commentText("日本.bmp"), "__.bmp");
    EXPECT_EQ(view::commentText("a_b-c.d,e:f+g/h=i#j[k]*l'm&n@o$p%q"),
            "a_b-c.d,e:f+g/h=i#j[k]*l'm&n@o$p%q");
}

TEST(ProgramComments, aLongImageNameIsShortenedToTheLine)
{
    core::ControllerJob job = jobFor(Controller::Grbl);
    job.description.image = std::string(200, 'k') + ".png";
    const Lines block = view::commentBlock(job, {});
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block[1].size(), 80u);
    EXPECT_EQ(block[1], "(Kep: " + std::string(70, 'k') + "...)");
}

// The cutter as bmpraster's window names it, a V-bit with its angle, in plain letters.
TEST(ProgramComments, theCutterItsShapeAndAngle)
{
    const struct
    {
        const char *shape;
        std::optional<long double> angle;
        const char *line;
        core::CutterShape read;
    } cases[] = {
        { "síkmaró", std::nullopt, "(Marofej: sikmaro 3 mm)", core::CutterShape::Flat },
        { "gömbvégű", std::nullopt, "(Marofej: gombvegu 3 mm)", core::CutterShape::Ball },
        { "V-maró", 60.0L, "(Marofej: V-maro 3 mm 60 fok)", core::CutterShape::Vee },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        core::ControllerJob job = jobFor(Controller::Grbl);
        job.description.cutterDiameter = 3;
        job.description.cutterShape = c.shape;
        job.description.pointAngle = c.angle;
        const Lines block = view::commentBlock(job, {});
        EXPECT_NE(std::find(block.begin(), block.end(), c.line), block.end());
        // The view reads the same cutter back from the line.
        const std::optional<core::Cutter> read = view::cutterOfComment(c.line);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->shape(), c.read);
        EXPECT_EQ(read->radius(), 1.5L);
        if (c.angle) {
            EXPECT_EQ(read->slope(), core::Cutter(core::CutterShape::Vee, 3, *c.angle).slope());
        }
    }
}

// Lines that name no cutter whole are not read for one.
TEST(ProgramComments, aLineThatNamesNoCutterWhole)
{
    for (const char *line : { "(Marofej: sikmaro mm)", "(Marofej: V-maro 3 mm)",
                 "(Marofej: gombvegu 3 mm 60 fok)", "(Marofej: V-maro 3 mm 180 fok)",
                 "(Marofej: sikmaro 1 mm", "(Marasmelyseg: 0.3 mm)", "(Marofej: sikmaro 1x mm)" })
        EXPECT_FALSE(view::cutterOfComment(line)) << line;
    EXPECT_DOUBLE_EQ(
            static_cast<double>(view::cutterOfComment("(Marofej: sikmaro 0.063 mm)")->radius()),
            0.0315);
}

TEST(ProgramComments, clockAndFigureTexts)
{
    EXPECT_EQ(view::clockText(0), "0:00:00");
    EXPECT_EQ(view::clockText(2 + 5.0 / 60), "0:02:05");
    EXPECT_EQ(view::clockText(2.001 / 60), "0:00:03"); // rounded up
    EXPECT_EQ(view::clockText(61), "1:01:00");
    EXPECT_EQ(view::figureText(0.3L), "0.3");
    EXPECT_EQ(view::figureText(120), "120");
    EXPECT_EQ(view::figureText(0.0625L), "0.063");
    EXPECT_EQ(view::figureText(-0.0001L), "0");
}

TEST(ControllerDialect, numberWords)
{
    EXPECT_EQ(view::numberWord('X', 12.5), "X12.5");
    EXPECT_EQ(view::numberWord('Z', -0.151), "Z-0.151");
    EXPECT_EQ(view::numberWord('Y', 3), "Y3");
    EXPECT_EQ(view::numberWord('Z', -0.0), "Z0");
    EXPECT_EQ(view::numberWord('Z', -0.0000001), "Z0");
    EXPECT_EQ(view::numberWord('X', 0.1234567), "X0.123457");
    EXPECT_EQ(view::numberWord('X', 1000000), "X1000000");
}

} // namespace
