// The pacing of frames on a clock the test moves: frames one period apart, start to start,
// the period following what a frame costs but never beyond 100 ms.

#include "platform/repaint_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;

// A target whose repaint costs a given time on the fake clock; notes when each frame began.
struct SlowTarget : platform::PacedTarget
{
    SlowTarget(std::int64_t &clock, std::int64_t cost) : clock(clock), cost(cost) { }
    void repaintPaced() override
    {
        frames.push_back(clock);
        clock += cost;
    }
    std::int64_t &clock;
    std::int64_t cost;
    std::vector<std::int64_t> frames;
};

struct PacingCase
{
    const char *name;
    std::int64_t cost; // of one repaint
    std::int64_t period; // what the next frame waits for, start to start
    std::int64_t spacing; // between the starts of two frames
};

const PacingCase pacingCases[] = {
    { "cheap frames come at the minimum period", 1 * ms, 16 * ms, 16 * ms },
    { "a frame costing 10 ms waits four times that, start to start", 10 * ms, 40 * ms, 40 * ms },
    { "a frame costing 30 ms still comes every 100 ms", 30 * ms, 100 * ms, 100 * ms },
    { "a frame costing 150 ms comes right after the last one", 150 * ms, 100 * ms, 150 * ms },
};

TEST(RepaintPacer, framesFollowTheirCostAndNeverWaitBeyond100Ms)
{
    for (const PacingCase &c : pacingCases) {
        SCOPED_TRACE(c.name);
        std::int64_t clock = 0;
        platform::RepaintPacer pacer(16 * ms, [&clock] { return clock; });
        SlowTarget target(clock, c.cost);
        // A command that asks for a repaint every 10 microseconds for two seconds.
        while (clock < 2000 * ms) {
            pacer.request(target);
            clock += 10'000;
        }
        ASSERT_GE(target.frames.size(), 3u);
        // The first frame comes at once; then one period apart, give or take the clock checks
        // (about a tenth of the minimum period).
        EXPECT_EQ(target.frames[0], 0);
        for (std::size_t i = 2; i < target.frames.size(); ++i) {
            const std::int64_t spacing = target.frames[i] - target.frames[i - 1];
            EXPECT_GE(spacing, c.spacing);
            EXPECT_LE(spacing, c.spacing + 2 * ms);
        }
        EXPECT_EQ(pacer.periodNanoseconds(), c.period);
    }
}

TEST(RepaintPacer, aFrameRunsThePumpAfterTheRepaintsAndARequestDuringItWaits)
{
    std::int64_t clock = 0;
    platform::RepaintPacer pacer(16 * ms, [&clock] { return clock; });
    SlowTarget target(clock, 0);
    int pumps = 0;
    pacer.setPump([&] {
        ++pumps;
        EXPECT_EQ(target.frames.size(), static_cast<std::size_t>(pumps));
        clock += 100 * ms; // a pump that takes long, and asks for a repaint meanwhile
        pacer.request(target);
    });
    pacer.request(target);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(target.frames.size(), 1u);
    EXPECT_TRUE(pacer.hasPending()); // not nested: waits for the next frame
    pacer.flush();
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(target.frames.size(), 2u);
}

} // namespace
