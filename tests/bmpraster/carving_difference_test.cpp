// The difference layer of the view against a known overcut: thin letters that a 3 mm flat
// cutter, going along the background at the full depth, cuts away; and the same letters
// allowed for, which no pixel cuts deeper than asked.

#include "bmpraster/raster_generation.h"

#include "core/fields.h"
#include "support/adopt.h"
#include "support/ascii_bitmap.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "view/carving.h"
#include "view/source_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using core::Field;

// "HI" in strokes one pixel wide, on a background that bmpraster cuts at the full depth.
core::Bitmap thinLetters()
{
    return testing_support::asciiBitmap({
            "..........................",
            "..........................",
            "....#.....#.....#####.....",
            "....#.....#.......#.......",
            "....#.....#.......#.......",
            "....#######.......#.......",
            "....#.....#.......#.......",
            "....#.....#.......#.......",
            "....#.....#.....#####.....",
            "..........................",
            "..........................",
    });
}

struct Carved
{
    view::SourceImage image;
    view::Difference difference;
};

Carved carvedWith(bool allowFor)
{
    testing_support::FakeForm form;
    form.recording = false;
    testing_support::FakeDialogs dialogs;
    core::CoreState state;
    testing_support::adoptUnlogged(form, state, thinLetters(), false);
    // 13 × 5.5 mm: half a millimetre a pixel, the cutter six pixels across.
    form.set(Field::Edit1, "13");
    form.set(Field::Edit2, "5");
    form.set(Field::Edit6, "3");
    form.setChecked(core::Box::CheckBox3, allowFor);
    bmpraster::generate(form, dialogs, state);
    EXPECT_TRUE(dialogs.log.empty());

    view::Toolpath toolpath;
    const core::Listing &program = form.lines(core::ListBox::ListBox2);
    for (std::size_t i = 0; i < program.size(); ++i)
        toolpath.addLine(program.at(i));
    Carved carved;
    carved.image.bitmap = thinLetters();
    carved.image.workWidth = 13;
    carved.image.workHeight = 5;
    carved.image.cutDepth = 0.3L;
    carved.image.kind = view::SourceImage::Kind::Relief;
    const core::Cutter cutter(core::CutterShape::Flat, 3);
    const view::GridShape grid = view::defaultCarvingGrid(
            toolpath, cutter, carved.image.pitchX(), carved.image.pitchY());
    const std::unique_ptr<view::Carving> carving = view::carve(toolpath, cutter, grid);
    EXPECT_TRUE(carving);
    carved.difference = view::differenceFrom(*carving, carved.image, view::differenceTolerance);
    return carved;
}

TEST(CarvingDifference, aFlatCutterNotAllowedForCutsTheThinLettersAway)
{
    const Carved carved = carvedWith(false);
    const view::Difference &d = carved.difference;
    ASSERT_EQ(d.columns, 26);
    ASSERT_EQ(d.rows, 11);
    // Every pixel of the letters asks for no cut and is cut to the full depth; the background
    // is cut as it asks.
    std::size_t letters = 0;
    for (int row = 0; row < d.rows; ++row)
        for (int column = 0; column < d.columns; ++column) {
            const bool letter = carved.image.bitmap.red(column, row) == 0;
            letters += letter;
            EXPECT_EQ(d.at(column, row), letter ? view::Difference::Deeper : view::Difference::Same)
                    << column << ", " << row;
        }
    EXPECT_EQ(d.deeper, letters);
    EXPECT_EQ(d.shallower, 0u);
    EXPECT_DOUBLE_EQ(d.deeperShare(), static_cast<double>(letters) / (26 * 11));
}

TEST(CarvingDifference, allowedForNoPixelIsCutDeeperAndOnlyTheBackgroundBesideStaysHigh)
{
    const Carved carved = carvedWith(true);
    const view::Difference &d = carved.difference;
    EXPECT_EQ(d.deeper, 0u);
    EXPECT_GT(d.shallower, 0u);
    // The background shallower than asked lies within the cutter's reach of the letters, or of
    // the image's edge, from the positions beside it: never farther.
    const double pitchX = carved.image.pitchX();
    const double pitchY = carved.image.pitchY();
    const double reach = 1.5 + std::hypot(pitchX, pitchY);
    for (int row = 0; row < d.rows; ++row)
        for (int column = 0; column < d.columns; ++column) {
            if (d.at(column, row) != view::Difference::Shallower)
                continue;
            const auto distance = [&](double c, double r) {
                return std::hypot((c - column) * pitchX, (r - row) * pitchY);
            };
            bool near = std::min({ distance(-1, row), distance(d.columns, row),
                                distance(column, -1), distance(column, d.rows) })
                    <= reach;
            for (int r = 0; r < d.rows; ++r)
                for (int c = 0; c < d.columns; ++c)
                    near = near || (carved.image.bitmap.red(c, r) == 0 && distance(c, r) <= reach);
            EXPECT_TRUE(near) << column << ", " << row;
        }
}

} // namespace
