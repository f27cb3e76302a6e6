// The batch's share of memory: how many conversions run at once for what the system gives.

#include "batch/memory_share.h"
#include "batch/runner.h"
#include "bmpraster/conversion_program.h"
#include "bmptrace/conversion_program.h"
#include "core/fields.h"
#include "core/memory_budget.h"
#include "support/bmp_writer.h"
#include "support/fake_memory.h"
#include "support/files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using testing_support::FakeMemory;
using testing_support::ScratchFolder;

// How many conversions run at once, seen from their generate commands.
struct Overlap
{
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int ended = 0;
    int most = 0;
    int total = 0; // conversions that will run
    int expected = 0; // the most that may run at once

    // Stays until as many run as may (or every one left does), so that a share that lets more
    // start is seen letting them.
    void run()
    {
        std::unique_lock lock(mutex);
        ++running;
        most = std::max(most, running);
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(5),
                [this] { return running >= expected || running + ended == total; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.lock();
        --running;
        ++ended;
        changed.notify_all();
    }
};

// A conversion that writes one line and holds, besides its image, 1000 bytes a pixel.
class OverlapSession final : public batch::Session
{
public:
    explicit OverlapSession(Overlap &overlap) : m_overlap(overlap) { }
    core::CoreState &coreState() override { return m_state; }
    void generate(core::FormPort &form, core::Dialogs &) override
    {
        m_overlap.run();
        form.append(core::ListBox::ListBox1, "M30");
    }
    void streamInto(core::HeadlessForm &form, core::LineSink &program) override
    {
        form.streamInto(core::ListBox::ListBox1, &program);
    }
    std::uint64_t passBytes(const core::FormPort &, int width, int height) const override
    {
        return std::uint64_t(1000) * static_cast<std::uint64_t>(width)
                * static_cast<std::uint64_t>(height);
    }

private:
    core::CoreState m_state;
    Overlap &m_overlap;
};

batch::Program overlapProgram(Overlap &overlap)
{
    batch::Program program = bmptrace::conversionProgram();
    program.newSession = [&overlap] { return std::make_unique<OverlapSession>(overlap); };
    return program;
}

std::pair<int, std::string> run(
        const batch::Program &program, const std::vector<batch::Job> &jobs, unsigned jobCount)
{
    batch::RunOptions options;
    options.jobs = jobCount;
    std::ostringstream messages;
    const int status = batch::runJobs(program, jobs, options, {}, messages);
    return { status, messages.str() };
}

// Eight images of one size, up to eight threads: as many run at once as their needs fit in what
// the system gives as the batch begins, and without figures as many as there are threads.
TEST(MemoryShare, runsAsManyConversionsAsTheirNeedsFit)
{
    ScratchFolder folder;
    testing_support::writeBmpFile(folder / "image.bmp", core::Bitmap(200, 100));
    Overlap sizing;
    const std::uint64_t need =
            batch::conversionNeed(overlapProgram(sizing), folder / "image.bmp", {}, {})->total;
    EXPECT_GE(need, std::uint64_t(1004) * 200 * 100);
    const struct
    {
        const char *name;
        std::optional<std::uint64_t> budget;
        unsigned threads;
        int expected;
    } cases[] = {
        { "room for three and a half", need * 7 / 2, 8, 3 },
        { "room for exactly two", need * 2, 8, 2 },
        { "room for one and a bit", need + need / 3, 8, 1 },
        { "room for all, threads for four", need * 100, 4, 4 },
        { "no figures", std::nullopt, 8, 8 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Overlap overlap;
        overlap.total = 8;
        overlap.expected = c.expected;
        std::vector<batch::Job> jobs;
        for (int i = 0; i < 8; ++i)
            jobs.push_back({ folder / "image.bmp",
                    folder / (std::string(c.name) + std::to_string(i) + ".txt"), {} });
        const FakeMemory memory(c.budget);
        EXPECT_EQ(run(overlapProgram(overlap), jobs, c.threads), std::make_pair(0, std::string()));
        EXPECT_EQ(overlap.most, c.expected);
        EXPECT_EQ(overlap.ended, 8);
    }
}

// An image whose conversion needs more than the batch has fails with the memory refusal, before
// it is loaded; the images before and after it are converted.
TEST(MemoryShare, aConversionThatCannotFitAloneFailsAndTheOthersGoOn)
{
    ScratchFolder folder;
    testing_support::writeBmpFile(folder / "small.bmp", core::Bitmap(20, 10));
    testing_support::writeBmpFile(folder / "large.bmp", core::Bitmap(400, 300));
    Overlap overlap;
    const batch::Program program = overlapProgram(overlap);
    const std::uint64_t small = batch::conversionNeed(program, folder / "small.bmp", {}, {})->total;
    const std::uint64_t large = batch::conversionNeed(program, folder / "large.bmp", {}, {})->total;
    ASSERT_LT(small * 2, large);
    overlap.total = 4;
    overlap.expected = 2;
    const std::vector<batch::Job> jobs{ { folder / "small.bmp", folder / "a.txt", {} },
        { folder / "large.bmp", folder / "b.txt", {} },
        { folder / "small.bmp", folder / "c.txt", {} },
        { folder / "small.bmp", folder / "d.txt", {} },
        { folder / "small.bmp", folder / "e.txt", {} } };
    const std::uint64_t budget = large - 1;
    const FakeMemory memory(budget);
    const std::string refusal = core::notEnoughMemory(large, budget).what();
    EXPECT_EQ(refusal.rfind("Nincs elég memória: a G-Code programhoz kb. ", 0), 0u) << refusal;
    EXPECT_EQ(
            run(program, jobs, 2), std::make_pair(1, folder / "large.bmp" + ": " + refusal + "\n"));
    EXPECT_EQ(overlap.ended, 4);
    EXPECT_FALSE(std::filesystem::exists(folder / "b.txt"));
    for (const char *name : { "a.txt", "c.txt", "d.txt", "e.txt" })
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

// The need the real programs tell covers their image: its bitmap, and for bmptrace the record of
// every pixel, for bmpraster's cutter its work.
TEST(MemoryShare, theProgramsNeedsGrowWithTheirImages)
{
    ScratchFolder folder;
    testing_support::writeBmpFile(folder / "image.bmp", core::Bitmap(1000, 500));
    const std::uint64_t pixels = 1000 * 500;
    const std::uint64_t trace =
            batch::conversionNeed(bmptrace::conversionProgram(), folder / "image.bmp", {}, {})
                    ->total;
    const std::uint64_t raster =
            batch::conversionNeed(bmpraster::conversionProgram(), folder / "image.bmp", {}, {})
                    ->total;
    batch::FieldTexts cutter;
    cutter[core::Field::Edit9] = "0.1";
    const std::uint64_t passes =
            batch::conversionNeed(bmpraster::conversionProgram(), folder / "image.bmp", cutter, {})
                    ->total;
    // The bitmap and the buffers, and the load's block of rows or the raster's words.
    const std::uint64_t base = pixels * sizeof(core::Colour) + batch::conversionBufferBytes;
    EXPECT_GE(raster, base + (1 << 20));
    EXPECT_LT(raster, base + (2 << 20));
    EXPECT_GE(trace, base + pixels * 8);
    EXPECT_GE(passes, base + pixels * 12);
    // A file that is no image tells nothing; its load says why.
    testing_support::writeText(folder / "text.bmp", "not an image");
    EXPECT_FALSE(batch::conversionNeed(bmptrace::conversionProgram(), folder / "text.bmp", {}, {}));
}

} // namespace
