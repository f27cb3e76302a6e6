#include "core/errors.h"
#include "core/loading.h"
#include "core/work_area.h"

#include "support/fake_form.h"
#include "support/throws_with.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::Field;
using Log = std::vector<std::string>;

const std::string readout = "Legkisebb marófej átmérő: ";

// The state a load of a width x height bitmap leaves.
core::CoreState loaded(int width, int height)
{
    testing_support::FakeForm form;
    core::CoreState state;
    core::adoptBitmap(form, state, core::Bitmap(width, height), false);
    return state;
}

TEST(WorkArea, heightKeepsTheAspectRatioTruncated)
{
    const struct
    {
        const char *name;
        int width;
        double aspectRatio;
        long double height;
    } cases[] = {
        { "300 x 200, width 100: 66.67 truncated", 100, loaded(300, 200).aspectRatio, 66 },
        { "300 x 200, width 150", 150, loaded(300, 200).aspectRatio, 100 },
        { "300 x 200 keeps its height", 300, loaded(300, 200).aspectRatio, 200 },
        { "500 x 300: the stored ratio lies above 5/3", 500, loaded(500, 300).aspectRatio, 299 },
        { "100 x 30", 100, loaded(100, 30).aspectRatio, 29 },
        { "640 x 480 keeps its height", 640, loaded(640, 480).aspectRatio, 480 },
        { "width 0", 0, 1.5, 0 },
        { "negative width truncates toward zero", -100, 1.5, -66 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::heightForWidth(c.width, c.aspectRatio), c.height);
    }
}

TEST(WorkArea, heightWithoutAnAspectRatioRaisesTheDivisionError)
{
    EXPECT_TRUE(testing_support::throwsWith<core::MathError>(
            [&] { core::heightForWidth(100, 0.0); }, "Floating point division by zero"));
    EXPECT_TRUE(testing_support::throwsWith<core::MathError>(
            [&] { core::heightForWidth(0, 0.0); }, "Invalid floating point operation"));
}

TEST(WorkArea, readoutWithEitherSeparator)
{
    const struct
    {
        double diameter;
        const char *point;
        const char *comma;
    } cases[] = {
        { 0.0, "0 mm", "0 mm" },
        { 0.0004, "0 mm", "0 mm" }, // below 0.001: empty number text
        { 0.002, "0.00 mm", "0,00 mm" },
        { 0.66, "0.66 mm", "0,66 mm" },
        { 0.996, "01 mm", "01 mm" }, // rounds to 1, yet d is below 1
        { 0.995, "0.99 mm", "0,99 mm" }, // the double lies below 0.995, and so do its digits
        { 0.999, "01 mm", "01 mm" },
        { 1.0, "1 mm", "1 mm" },
        { 1.5, "1.5 mm", "1,5 mm" },
        { 2.0, "2 mm", "2 mm" },
        { 1.9933333333333334, "1.99 mm", "1,99 mm" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(core::readoutText(c.diameter, '.'), readout + c.point);
        EXPECT_EQ(core::readoutText(c.diameter, ','), readout + c.comma);
    }
}

TEST(WorkArea, leavingTheWidthFieldSetsTheHeightThenTheReadout)
{
    const struct
    {
        const char *name;
        int bitmapWidth;
        int bitmapHeight;
        const char *width;
        const char *height;
        const char *shown;
    } cases[] = {
        { "300 x 200, width 100", 300, 200, "100", "66", "0.66 mm" },
        { "300 x 200, width 150", 300, 200, "150", "100", "1 mm" },
        { "500 x 300, width 500", 500, 300, "500", "299", "1.99 mm" },
        { "100 x 30, width 100", 100, 30, "100", "29", "1.93 mm" },
        { "640 x 480, width 640", 640, 480, "640", "480", "2 mm" },
        { "width 0", 300, 200, "0", "0", "0 mm" },
        { "width with blanks", 300, 200, " 150 ", "100", "1 mm" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const core::CoreState state = loaded(c.bitmapWidth, c.bitmapHeight);
        testing_support::FakeForm form;
        form.set(Field::Edit1, c.width);
        core::recomputeHeight(form, state);
        EXPECT_EQ(form.log,
                (Log{ "text Edit2 \"" + std::string(c.height) + "\"",
                        "text Edit7 \"" + readout + c.shown + "\"" }));
        EXPECT_EQ(form.text(Field::Edit1), c.width); // not rewritten
    }
}

TEST(WorkArea, theReadoutUsesTheCurrentSeparator)
{
    core::CoreState state = loaded(300, 200);
    state.decimalSeparator = ',';
    testing_support::FakeForm form;
    core::recomputeHeight(form, state);
    EXPECT_EQ(form.text(Field::Edit2), "66");
    EXPECT_EQ(form.text(Field::Edit7), readout + "0,66 mm");
}

TEST(WorkArea, anErrorBeforeTheHeightLeavesBothFields)
{
    const struct
    {
        const char *name;
        core::CoreState state;
        const char *width;
        const char *message;
    } cases[] = {
        { "before any load", core::CoreState(), "100", "Floating point division by zero" },
        { "width 0 before any load", core::CoreState(), "0", "Invalid floating point operation" },
        { "width not an integer", loaded(300, 200), "1,5", "'1,5' is not a valid integer value" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::FakeForm form;
        form.set(Field::Edit1, c.width);
        form.set(Field::Edit7, "before");
        EXPECT_TRUE(testing_support::throwsWith<core::Error>(
                [&] { core::recomputeHeight(form, c.state); }, c.message));
        EXPECT_TRUE(form.log.empty());
        EXPECT_EQ(form.text(Field::Edit2), "100");
        EXPECT_EQ(form.text(Field::Edit7), "before");
    }
}

TEST(WorkArea, readoutReadsTheHeightFieldAsItIs)
{
    const core::CoreState state = loaded(2, 2);
    testing_support::FakeForm form;
    form.set(Field::Edit2, "2");
    core::showReadout(form, state);
    EXPECT_EQ(form.log, (Log{ "text Edit7 \"" + readout + "2 mm\"" }));

    form.set(Field::Edit2, "abc");
    EXPECT_THROW(core::showReadout(form, state), core::ConvertError);
    EXPECT_EQ(form.text(Field::Edit7), readout + "2 mm");

    // No bitmap: the quotient has no value and nothing is shown.
    form.set(Field::Edit2, "100");
    EXPECT_THROW(core::showReadout(form, core::CoreState()), core::MathError);
    EXPECT_EQ(form.log.size(), 1u);
}

} // namespace
