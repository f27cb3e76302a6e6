#include "core/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

TEST(ParallelWork, everyPartRunsOnce)
{
    for (const std::size_t parts : { 0u, 1u, 2u, 17u }) {
        SCOPED_TRACE(parts);
        std::vector<std::atomic<int>> runs(parts);
        core::runParts(parts, [&](std::size_t part) { ++runs[part]; });
        for (std::size_t part = 0; part < parts; ++part)
            EXPECT_EQ(runs[part].load(), 1) << "part " << part;
    }
}

// A thread that cannot be started is no thread to wait for: its part runs on the caller.
TEST(ParallelWork, aPartWhoseThreadDoesNotStartRunsOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn(6);
    std::atomic<int> started{ 0 };
    const core::ThreadStarter everyOtherFails = [&](std::function<void()> job) {
        if (++started % 2 == 0)
            throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(job));
    };
    core::runParts(
            6, [&](std::size_t part) { ranOn[part] = std::this_thread::get_id(); },
            everyOtherFails);
    EXPECT_EQ(ranOn[0], caller);
    for (std::size_t part = 1; part < 6; ++part) {
        SCOPED_TRACE(part);
        // Parts 2 and 4 were asked for the second and fourth thread, which failed.
        EXPECT_EQ(ranOn[part] == caller, part % 2 == 0);
    }
}

TEST(ParallelWork, anErrorOfAPartIsRaisedOnceAllHaveEnded)
{
    std::atomic<int> ended{ 0 };
    try {
        core::runParts(8, [&](std::size_t part) {
            ++ended;
            if (part == 5)
                throw std::runtime_error("part 5");
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()), "part 5");
    }
    EXPECT_EQ(ended.load(), 8);
}

// Work beside the calling thread: it runs while the caller goes on, tells its progress, ends
// when asked to, and raises its error to the caller; without a thread it runs at the first look.
TEST(BackgroundTask, runsBesideTheCallerAndStopsWhenAsked)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> release{ false };
    {
        core::BackgroundTask task([&](core::BackgroundTask::Control &control) {
            ranOn = std::this_thread::get_id();
            control.progress = 0.5;
            while (!release)
                std::this_thread::yield();
        });
        while (task.progress() < 0.5)
            std::this_thread::yield();
        EXPECT_FALSE(task.finished()); // the caller goes on meanwhile
        release = true;
        while (!task.finished())
            std::this_thread::yield();
        EXPECT_NE(ranOn, caller);
        EXPECT_NO_THROW(task.rethrowError());
    }
    // Destroyed before it ends: asked to stop, and waited for.
    std::atomic<int> looks{ 0 };
    {
        core::BackgroundTask endless([&](core::BackgroundTask::Control &control) {
            while (!control.cancel)
                ++looks;
        });
        while (looks == 0)
            std::this_thread::yield();
    }
    const int after = looks;
    EXPECT_EQ(looks.load(), after);

    core::BackgroundTask failing(
            [](core::BackgroundTask::Control &) { throw std::runtime_error("no memory"); });
    while (!failing.finished())
        std::this_thread::yield();
    EXPECT_THROW(failing.rethrowError(), std::runtime_error);

    const core::ThreadStarter none = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    core::BackgroundTask here(
            [&](core::BackgroundTask::Control &) { ranOn = std::this_thread::get_id(); }, none);
    EXPECT_TRUE(here.finished());
    EXPECT_EQ(ranOn, caller);
}

} // namespace
