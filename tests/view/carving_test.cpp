// The carving the view draws: the model's sweep taken band by band into 16-bit depths and the
// levels above them, the grid it is made on, the light on its slopes.

#include "view/carving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

using core::Cutter;
using core::CutterShape;
using view::Carving;
using view::GridShape;

view::Toolpath read(std::initializer_list<std::string> lines)
{
    view::Toolpath toolpath;
    for (const std::string &line : lines)
        toolpath.addLine(line);
    return toolpath;
}

// A groove along X at Y 2 and a plunge at (6, 6), both 0.5 deep.
view::Toolpath grooveAndPlunge()
{
    return read({ "F100", "G00 Z1", "X1 Y2", "G01 Z-0.5", "X5", "G00 Z1", "X6 Y6", "G01 Z-0.5",
            "G00 Z1", "X0 Y0" });
}

const Cutter cutters[] = { Cutter(CutterShape::Flat, 2), Cutter(CutterShape::Ball, 2),
    Cutter(CutterShape::Vee, 2, 90) };

// Two passes of rows over 6 × 6 mm, 0.1 mm apart, 30 moves a row at changing depths, off the
// grid's cells so that no cell lies exactly at the cutter's radius: the moves of a band of rows
// come back after others that never reach it, near and far apart.
view::Toolpath twoPassRaster()
{
    view::Toolpath toolpath;
    toolpath.addLine("F100");
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row <= 60; ++row)
            for (int step = 0; step <= 30; ++step) {
                char line[64];
                std::snprintf(line, sizeof line, "G01 X%.3f Y%.3f Z%.2f", 0.013 + step * 0.2,
                        0.037 + row * 0.1, -0.1 * (pass + 1) - 0.01 * ((row + step) % 7));
                toolpath.addLine(line);
            }
    return toolpath;
}

double deepestOf(const view::Toolpath &toolpath)
{
    double deepest = 0;
    for (const view::ToolPoint &point : toolpath.points())
        deepest = std::max(deepest, -static_cast<double>(point.z));
    return deepest;
}

// Taken band by band, in bands of a few rows, the carving holds the depths one model of the
// whole grid gives, to the step of its 16 bits.
TEST(Carving, bandByBandAsTheModelOfTheWholeGrid)
{
    for (const view::Toolpath &toolpath : { grooveAndPlunge(), twoPassRaster() })
        for (const Cutter &cutter : cutters) {
            SCOPED_TRACE(static_cast<int>(cutter.shape()));
            const GridShape grid = view::carvingGrid(toolpath, cutter, 0.05, 0.05, 1 << 20);
            view::MaterialModel whole(grid, cutter);
            whole.sweep(toolpath.points());
            for (const std::size_t band : { std::size_t(1) << 20, std::size_t(grid.columns) * 7 }) {
                SCOPED_TRACE(band);
                const std::unique_ptr<Carving> carving =
                        view::carve(toolpath, cutter, grid, {}, nullptr, band);
                ASSERT_TRUE(carving);
                EXPECT_DOUBLE_EQ(carving->deepest(), deepestOf(toolpath));
                double worst = 0;
                for (int r = 0; r < grid.rows; ++r)
                    for (int c = 0; c < grid.columns; ++c)
                        worst = std::max(worst,
                                std::fabs(carving->depth(0, c, r)
                                        + static_cast<double>(whole.height(c, r))));
                EXPECT_LE(worst, deepestOf(toolpath) / Carving::depthSteps);
            }
        }
}

// What the groove and the plunge leave, each cutter's shape: the full depth on the path, the
// profile beside it, nothing beyond the radius; the grid covers the cuts and the cutter around.
TEST(Carving, theReliefOfAGrooveAndAPlungeOfEachShape)
{
    const view::Toolpath toolpath = grooveAndPlunge();
    const struct
    {
        Cutter cutter;
        double besideGroove; // 0.6 mm off its axis
        double besidePlunge; // 0.8 mm off its axis
    } cases[] = {
        { cutters[0], 0.5, 0.5 }, // flat: the whole radius at full depth
        { cutters[1], 0.3, 0.1 }, // ball: 1 - sqrt(1 - r²) up
        { cutters[2], 0, 0 }, // V 90°: up as far as out, above the stock from 0.5 on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cutter.shape()));
        const GridShape grid = view::carvingGrid(toolpath, c.cutter, 0.1, 0.1, 1 << 20);
        EXPECT_LE(grid.left, 0); // the start, and the groove's end less the radius
        EXPECT_LE(grid.bottom, 0);
        EXPECT_GE(grid.left + (grid.columns - 1) * grid.cellWidth, 7);
        EXPECT_GE(grid.bottom + (grid.rows - 1) * grid.cellHeight, 7);
        const std::unique_ptr<Carving> carving = view::carve(toolpath, c.cutter, grid);
        ASSERT_TRUE(carving);
        const double step = 0.5 / Carving::depthSteps;
        EXPECT_NEAR(carving->depthAt(3, 2), 0.5, step);
        EXPECT_NEAR(carving->depthAt(3, 2.6), c.besideGroove, 1e-4);
        EXPECT_NEAR(carving->depthAt(3, 1.4), c.besideGroove, 1e-4);
        EXPECT_NEAR(carving->depthAt(3, 3.1), 0, step);
        EXPECT_NEAR(carving->depthAt(6, 6), 0.5, step);
        EXPECT_NEAR(carving->depthAt(6.8, 6), c.besidePlunge, 1e-4);
        EXPECT_NEAR(carving->depthAt(7.1, 6), 0, step);
        EXPECT_EQ(carving->depthAt(-50, 0), 0); // off the grid
    }
}

// Each coarser level holds the mean depth of the cells below it, so a groove narrower than a
// cell shows shallower, not as deep as its deepest point; the light of a flat surface is the
// flat light at every level, the slope that faces the lamp (up and left) brighter than the
// one that turns away.
TEST(Carving, coarserLevelsHoldTheMeanAndTheLight)
{
    const view::Toolpath toolpath = grooveAndPlunge();
    const GridShape grid = view::carvingGrid(toolpath, cutters[1], 0.05, 0.05, 1 << 20);
    const std::unique_ptr<Carving> carving = view::carve(toolpath, cutters[1], grid);
    ASSERT_TRUE(carving);
    ASSERT_GE(carving->levels(), 3);
    for (int level = 1; level < carving->levels(); ++level) {
        SCOPED_TRACE(level);
        for (const auto &[c, r] : { std::pair{ 3, 5 },
                     std::pair{ carving->columns(level) / 2, carving->rows(level) / 3 } }) {
            long sum = 0;
            int count = 0;
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc)
                    if (2 * c + dc < carving->columns(level - 1)
                            && 2 * r + dr < carving->rows(level - 1)) {
                        sum += carving->depthStep(level - 1, 2 * c + dc, 2 * r + dr);
                        ++count;
                    }
            EXPECT_NEAR(carving->depthStep(level, c, r), static_cast<double>(sum) / count, 0.5);
        }
        EXPECT_EQ(carving->light(level, 0, 0), Carving::flatLight);
    }
    EXPECT_EQ(carving->light(0, 0, 0), Carving::flatLight);
    // Across the groove at Y 2: its lower wall (Y below 2) faces up the work, towards the lamp.
    const auto cellOf = [&](double x, double y) {
        return std::pair{ static_cast<int>(std::lround((x - grid.left) / grid.cellWidth)),
            static_cast<int>(std::lround((y - grid.bottom) / grid.cellHeight)) };
    };
    const auto [c1, r1] = cellOf(3, 2.6);
    const auto [c2, r2] = cellOf(3, 1.4);
    EXPECT_GT(carving->light(0, c2, r2), Carving::flatLight);
    EXPECT_LT(carving->light(0, c1, r1), Carving::flatLight);
    EXPECT_LE(
            carving->memoryBytes(), static_cast<std::size_t>(grid.columns) * grid.rows * 3 + 4096);
}

// The pitch a raster's positions stand at, which the grid takes a quarter of.
TEST(Carving, thePitchOfAProgramsPositions)
{
    std::vector<std::string> raster = { "F100", "G00 Z2" };
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 30; ++column)
            raster.push_back("G01 Z-.2 X" + std::to_string(column * 0.25) + " Y"
                    + std::to_string(5 - row * 0.25));
    view::Toolpath toolpath;
    for (const std::string &line : raster)
        toolpath.addLine(line);
    ASSERT_TRUE(view::positionPitch(toolpath));
    EXPECT_DOUBLE_EQ(*view::positionPitch(toolpath), 0.25);
    const GridShape grid = view::defaultCarvingGrid(toolpath, Cutter(CutterShape::Flat, 1));
    EXPECT_DOUBLE_EQ(grid.cellWidth, 0.0625);
    // The positions fall on cells: the grid starts at a multiple of the cell.
    EXPECT_NEAR(std::remainder(grid.left, grid.cellWidth), 0, 1e-9);
    EXPECT_NEAR(std::remainder(grid.bottom, grid.cellHeight), 0, 1e-9);

    EXPECT_FALSE(view::positionPitch(read({ "G00 Z1" })));
    // Too many cells: coarser by whole steps of the asked cell.
    const GridShape coarse =
            view::carvingGrid(toolpath, Cutter(CutterShape::Flat, 1), 0.01, 0.01, 10000);
    EXPECT_LE(static_cast<std::size_t>(coarse.columns) * coarse.rows, 10000u);
    EXPECT_NEAR(std::remainder(coarse.cellWidth, 0.01), 0, 1e-12);
}

TEST(Carving, aCancelledCarvingGivesNothing)
{
    const view::Toolpath toolpath = grooveAndPlunge();
    const GridShape grid = view::carvingGrid(toolpath, cutters[0], 0.05, 0.05, 1 << 20);
    std::atomic<bool> cancel = true;
    EXPECT_FALSE(view::carve(toolpath, cutters[0], grid, {}, &cancel));
    double last = 0;
    cancel = false;
    EXPECT_TRUE(view::carve(
            toolpath, cutters[0], grid, [&last](double done) { last = done; }, &cancel));
    EXPECT_EQ(last, 1.0);
}

} // namespace
