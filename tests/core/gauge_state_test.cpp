#include "core/gauge_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(GaugeState, startsAtZeroOfHundred)
{
    const core::GaugeState gauge;
    EXPECT_EQ(gauge.maximum(), 100);
    EXPECT_EQ(gauge.progress(), 0);
    EXPECT_EQ(gauge.percent(), 0);
}

TEST(GaugeState, progressStaysWithinZeroAndTheMaximum)
{
    const struct
    {
        const char *name;
        std::int64_t maximum;
        std::int64_t progress;
        std::int64_t kept;
    } cases[] = {
        { "inside", 16, 3, 3 },
        { "at the maximum", 16, 16, 16 },
        { "above the maximum", 16, 17, 16 },
        { "negative", 16, -5, 0 },
        { "maximum 0", 0, 1, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        core::GaugeState gauge;
        gauge.setMaximum(c.maximum);
        gauge.setProgress(c.progress);
        EXPECT_EQ(gauge.progress(), c.kept);
    }
}

TEST(GaugeState, aLowerMaximumLowersTheProgress)
{
    core::GaugeState gauge;
    gauge.setProgress(80);
    gauge.setMaximum(50);
    EXPECT_EQ(gauge.progress(), 50);
    gauge.setMaximum(-3);
    EXPECT_EQ(gauge.maximum(), 0);
    EXPECT_EQ(gauge.progress(), 0);
}

TEST(GaugeState, stepStopsAtTheMaximum)
{
    core::GaugeState gauge;
    gauge.setMaximum(2);
    gauge.step();
    gauge.step();
    gauge.step();
    EXPECT_EQ(gauge.progress(), 2);
    EXPECT_EQ(gauge.percent(), 100);
}

TEST(GaugeState, percentIsWholeAndNeverOverflows)
{
    const struct
    {
        std::int64_t maximum;
        std::int64_t progress;
        int percent;
    } cases[] = {
        { 200, 50, 25 },
        { 3, 1, 33 }, // rounded down
        { 3, 2, 66 },
        { 0, 0, 0 },
        { std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 100 },
        { std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() / 2,
                49 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progress);
        core::GaugeState gauge;
        gauge.setMaximum(c.maximum);
        gauge.setProgress(c.progress);
        EXPECT_EQ(gauge.percent(), c.percent);
    }
}

} // namespace
