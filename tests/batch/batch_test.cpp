// Converting without a window, in process: the headless form, one conversion and the runner.

#include "test_images.h"

#include "batch/runner.h"
#include "bmpraster/conversion_program.h"
#include "bmpraster/optimiser.h"
#include "bmpraster/raster_generation.h"
#include "bmptrace/conversion_program.h"
#include "core/headless_form.h"
#include "core/loading.h"
#include "support/ascii_bitmap.h"
#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using core::Field;
using testing_support::fileExists;
using testing_support::fileText;
using testing_support::ScratchFolder;

TEST(HeadlessForm, startsWithTheTextsTheWindowsStartWith)
{
    const core::HeadlessForm form;
    const std::pair<Field, const char *> initial[] = { { Field::Edit1, "100" },
        { Field::Edit2, "100" }, { Field::Edit3, "0.3" }, { Field::Edit4, "2" },
        { Field::Edit5, "120" }, { Field::Edit6, "1" }, { Field::Edit7, "" } };
    for (const auto &[field, text] : initial)
        EXPECT_EQ(form.text(field), text);
    EXPECT_FALSE(form.checked(core::Box::CheckBox1));
    EXPECT_FALSE(form.checked(core::Box::CheckBox2));
}

// The 500 x 300 bitmap: its stored aspect ratio lies just above 5/3, so leaving the width
// field at the width the load wrote gives 299, and the readout 2 x 299 / 300.
TEST(HeadlessForm, leavingTheWidthFieldRecomputesTheHeight)
{
    core::HeadlessForm form;
    core::CoreState state;
    core::adoptBitmap(form, state, core::Bitmap(500, 300), false);
    EXPECT_EQ(form.text(Field::Edit2), "300");
    form.leaveWidthField(state);
    EXPECT_EQ(form.text(Field::Edit1), "500");
    EXPECT_EQ(form.text(Field::Edit2), "299");
    EXPECT_EQ(form.text(Field::Edit7), "Legkisebb marófej átmérő: 1.99 mm");
}

// Collects the lines a listing streams.
struct Collected final : core::LineSink
{
    void line(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// A listing that streams keeps none of its lines: each goes into the sink as it is appended,
// also when the pass reuses the text it hands over; the other listing keeps its own.
TEST(HeadlessForm, aListingThatStreamsKeepsNoLine)
{
    core::HeadlessForm form;
    form.append(core::ListBox::ListBox1, "dropped by the stream");
    Collected sink;
    form.streamInto(core::ListBox::ListBox1, &sink);
    EXPECT_TRUE(form.lines(core::ListBox::ListBox1).empty());
    std::string line;
    for (const char *text : { "G00 Z2", "X1 Y2", "" }) {
        line = text;
        form.append(core::ListBox::ListBox1, line);
    }
    form.append(core::ListBox::ListBox2, "kept");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{ "G00 Z2", "X1 Y2", "" }));
    EXPECT_FALSE(form.keepsLines(core::ListBox::ListBox1));
    EXPECT_TRUE(form.lines(core::ListBox::ListBox1).empty());
    EXPECT_TRUE(form.keepsLines(core::ListBox::ListBox2));
    EXPECT_EQ(form.lines(core::ListBox::ListBox2).size(), 1u);

    form.streamInto(core::ListBox::ListBox1, nullptr);
    form.append(core::ListBox::ListBox1, "kept again");
    EXPECT_TRUE(form.keepsLines(core::ListBox::ListBox1));
    EXPECT_EQ(form.lines(core::ListBox::ListBox1).at(0), "kept again");
    EXPECT_EQ(sink.lines.size(), 3u);
}

struct PlanCase
{
    const char *name;
    batch::OutputChoice choice;
    std::vector<std::string> outputs;
};

TEST(PlanJobs, namesEveryOutput)
{
    using Kind = batch::OutputChoice::Kind;
    const std::vector<std::string> inputs{ "a.bmp", "photos/b.png", "/srv/c" };
    const PlanCase cases[] = {
        { "beside the input", { Kind::BesideInput, "" },
                { "a.bmp.txt", "photos/b.png.txt", "/srv/c.txt" } },
        { "a folder", { Kind::Folder, "out" }, { "out/a.bmp.txt", "out/b.png.txt", "out/c.txt" } },
        { "a folder with its slash", { Kind::Folder, "/tmp/" },
                { "/tmp/a.bmp.txt", "/tmp/b.png.txt", "/tmp/c.txt" } },
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<batch::Job> jobs = batch::planJobs(inputs, c.choice);
        ASSERT_EQ(jobs.size(), 3u);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(jobs[i].input, inputs[i]);
            EXPECT_EQ(jobs[i].output, c.outputs[i]);
            EXPECT_EQ(jobs[i].refusal, "");
        }
    }
    const std::vector<batch::Job> file = batch::planJobs({ "a.bmp" }, { Kind::File, "prog" });
    EXPECT_EQ(file.at(0).output, "prog"); // as named, nothing appended
}

TEST(PlanJobs, anOutputIsWrittenForOneInputOnly)
{
    const std::vector<batch::Job> jobs = batch::planJobs({ "x/a.bmp", "y/a.bmp", "a.bmp", "b.bmp" },
            { batch::OutputChoice::Kind::Folder, "out" });
    EXPECT_EQ(jobs[0].refusal, "");
    EXPECT_EQ(jobs[1].refusal, "the program of x/a.bmp is already written to out/a.bmp.txt");
    EXPECT_EQ(jobs[2].refusal, "the program of x/a.bmp is already written to out/a.bmp.txt");
    EXPECT_EQ(jobs[3].refusal, "");
    // Also where the two names are spelt otherwise.
    const std::vector<batch::Job> beside =
            batch::planJobs({ "a.bmp", "./a.bmp" }, { batch::OutputChoice::Kind::BesideInput, "" });
    EXPECT_EQ(beside[1].refusal, "the program of a.bmp is already written to ./a.bmp.txt");
}

struct InputOutputCase
{
    const char *name;
    std::vector<std::string> inputs; // in the scratch folder
    batch::OutputChoice choice;
    std::vector<std::string> refusals; // by job, "" where it goes on
};

// An output that is one of the inputs, by its name or as the same file, would replace an
// image another job reads (or its own): refused, --force or not.
TEST(PlanJobs, anOutputIsNeverAnInput)
{
    using Kind = batch::OutputChoice::Kind;
    ScratchFolder folder;
    const std::string here = folder.path();
    ASSERT_EQ(::mkdir((folder / "a").c_str(), 0777), 0);
    for (const char *name : { "a/y", "a/y.txt", "p.bmp", "q.bmp" })
        testing_support::writeText(folder / name, "image");
    // Another name of q.bmp, and a link to it, where a program would go.
    ASSERT_EQ(::link((folder / "q.bmp").c_str(), (folder / "hard.bmp.txt").c_str()), 0);
    ASSERT_EQ(::symlink("q.bmp", (folder / "soft.bmp.txt").c_str()), 0);
    for (const char *name : { "hard.bmp", "soft.bmp" })
        testing_support::writeText(folder / name, "image");
    const std::string over = "the program would be written over the input ";
    const InputOutputCase cases[] = {
        { "beside its input, the next input", { "a/y", "a/y.txt" }, { Kind::BesideInput, "" },
                { over + here + "/a/y.txt", "" } },
        { "the same name spelt otherwise", { "a/y", "a/./y.txt" }, { Kind::BesideInput, "" },
                { over + here + "/a/y.txt", "" } },
        { "a file of one name not there yet", { "a/y.txt.txt", "a/y.txt" },
                { Kind::BesideInput, "" }, { "", over + here + "/a/y.txt.txt" } },
        { "another name of an input", { "hard.bmp", "q.bmp" }, { Kind::BesideInput, "" },
                { over + here + "/hard.bmp.txt", "" } },
        { "a link to an input", { "soft.bmp", "q.bmp" }, { Kind::BesideInput, "" },
                { over + here + "/soft.bmp.txt", "" } },
        { "its own input", { "p.bmp" }, { Kind::File, here + "/p.bmp" },
                { over + here + "/p.bmp" } },
        { "a folder holding an input", { "a/y.txt", "y" }, { Kind::Folder, here + "/a" },
                { "", over + here + "/a/y.txt" } },
        { "standard output", { "p.bmp" }, { Kind::File, "-" }, { "" } },
    };
    for (const InputOutputCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> inputs;
        for (const std::string &input : c.inputs)
            inputs.push_back(folder / input);
        const std::vector<batch::Job> jobs = batch::planJobs(inputs, c.choice);
        ASSERT_EQ(jobs.size(), c.refusals.size());
        for (std::size_t i = 0; i < jobs.size(); ++i)
            EXPECT_EQ(jobs[i].refusal, c.refusals[i]) << i;
    }
}

TEST(ProgressText, percentWhileRunningTimeWhenDone)
{
    EXPECT_EQ(batch::progressText("a.bmp", 37), "a.bmp: 37%");
    EXPECT_EQ(batch::doneText("a.bmp", 1.254), "a.bmp: 100% 1.25 s");
    EXPECT_EQ(batch::doneText("dir/b.png", 0.0), "dir/b.png: 100% 0.00 s");
}

// Runs the jobs quietly; gives the exit status and the messages.
std::pair<int, std::string> run(const batch::Program &program, const std::vector<batch::Job> &jobs,
        unsigned jobCount, const batch::StatePreparation &prepare = {})
{
    batch::RunOptions options;
    options.jobs = jobCount;
    std::ostringstream messages;
    const int status = batch::runJobs(program, jobs, options, prepare, messages);
    return { status, messages.str() };
}

// A 1 x 1 image is a raster of one position, X0 Y1. In a state of its own every conversion
// writes it; a state shared with the conversion before would find it already emitted and drop
// its line.
TEST(RunJobs, everyInputHasAStateOfItsOwn)
{
    ScratchFolder folder;
    testing_support::writeBmpFile(folder / "one.bmp", testing_support::asciiBitmap({ "#" }));
    std::vector<batch::Job> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back({ folder / "one.bmp", folder / ("one" + std::to_string(i) + ".txt"), {} });

    std::atomic<int> prepared{ 0 };
    const auto prepare = [&prepared](core::CoreState &state) {
        EXPECT_FALSE(state.hasBitmap);
        EXPECT_EQ(state.aspectRatio, 0.0);
        ++prepared;
    };
    EXPECT_EQ(run(bmpraster::conversionProgram(), jobs, 2, prepare),
            std::make_pair(0, std::string()));
    EXPECT_EQ(prepared.load(), 4);
    const std::string first = fileText(jobs[0].output);
    EXPECT_NE(first.find("\r\nX0 Y1\r\n"), std::string::npos) << first;
    for (const batch::Job &job : jobs)
        EXPECT_EQ(fileText(job.output), first);

    // The same with one state behind every session: the test above would see it.
    batch::Program shared = bmpraster::conversionProgram();
    auto state = std::make_shared<core::CoreState>();
    struct SharedSession : batch::Session
    {
        std::shared_ptr<core::CoreState> state;
        core::CoreState &coreState() override { return *state; }
        void generate(core::FormPort &form, core::Dialogs &dialogs) override
        {
            bmpraster::generate(form, dialogs, *state);
        }
        void streamInto(core::HeadlessForm &form, core::LineSink &program) override
        {
            optimiser = std::make_unique<bmpraster::OptimisingStream>(form);
            form.streamInto(core::ListBox::ListBox1, optimiser.get());
            form.streamInto(core::ListBox::ListBox2, &program);
        }
        std::uint64_t passBytes(const core::FormPort &, int, int) const override { return 0; }
        std::unique_ptr<bmpraster::OptimisingStream> optimiser;
    };
    shared.newSession = [state] {
        auto session = std::make_unique<SharedSession>();
        session->state = state;
        return session;
    };
    std::vector<batch::Job> again{ { folder / "one.bmp", folder / "shared0.txt", {} },
        { folder / "one.bmp", folder / "shared1.txt", {} } };
    run(shared, again, 1);
    EXPECT_EQ(fileText(again[0].output), first);
    EXPECT_EQ(fileText(again[1].output).find("X0 Y1"), std::string::npos);
}

TEST(RunJobs, messagesFollowTheInputsWhicheverEndsFirst)
{
    ScratchFolder folder;
    // Large inputs first, so that the small ones after them end earlier.
    testing_support::writeBmpFile(folder / "big.bmp", testing_support::wide());
    testing_support::writeBmpFile(folder / "small.bmp", testing_support::greys());
    std::vector<batch::Job> jobs;
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        const bool bad = i % 4 == 1;
        const std::string input = bad ? folder / ("missing" + std::to_string(i) + ".bmp")
                : i % 4 == 0          ? folder / "big.bmp"
                                      : folder / "small.bmp";
        jobs.push_back({ input, folder / ("out" + std::to_string(i) + ".txt"), {} });
        if (bad)
            expected += input + ": File read error !\n";
    }
    jobs[6].refusal = "refused";
    expected.insert(expected.find(folder / "missing9.bmp"), jobs[6].input + ": refused\n");
    EXPECT_EQ(run(bmptrace::conversionProgram(), jobs, 5), std::make_pair(1, expected));
    EXPECT_TRUE(fileExists(folder / "out0.txt"));
    EXPECT_FALSE(fileExists(folder / "out1.txt"));
    EXPECT_FALSE(fileExists(folder / "out6.txt"));
}

TEST(RunJobs, anExistingOutputFailsThatInputUnlessForced)
{
    ScratchFolder folder;
    testing_support::writeBmpFile(folder / "a.bmp", testing_support::drawing());
    testing_support::writeText(folder / "a.txt", "kept");
    const std::vector<batch::Job> jobs{ { folder / "a.bmp", folder / "a.txt", {} },
        { folder / "a.bmp", folder / "b.txt", {} } };
    EXPECT_EQ(run(bmptrace::conversionProgram(), jobs, 2),
            std::make_pair(1,
                    folder / "a.bmp" + ": The file " + folder / "a.txt"
                            + " already exists (--force replaces it)\n"));
    EXPECT_EQ(fileText(folder / "a.txt"), "kept");

    batch::RunOptions options;
    options.force = true;
    std::ostringstream messages;
    EXPECT_EQ(batch::runJobs(bmptrace::conversionProgram(), jobs, options, {}, messages), 0);
    EXPECT_EQ(fileText(folder / "a.txt"), fileText(folder / "b.txt"));
}

struct ThreadLimitCase
{
    const char *name;
    std::size_t threadsRoom; // address space for the stacks of this many threads
};

// Where the system starts fewer threads than jobs asks for (here: the address space for their
// stacks runs out), the threads it starts convert everything, and with none the calling
// thread does: every program is written as one job writes it, and nothing ends the process.
TEST(RunJobs, convertsWithTheThreadsTheSystemGives)
{
    if (!testing_support::addressSpaceLimitsWork)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    ScratchFolder folder;
    testing_support::writeBmpFile(folder / "a.bmp", testing_support::drawing());
    testing_support::writeBmpFile(folder / "b.bmp", testing_support::greys());
    std::vector<batch::Job> expected;
    for (const char *name : { "a", "b" })
        expected.push_back({ folder / (std::string(name) + ".bmp"),
                folder / (std::string(name) + ".expected"), {} });
    ASSERT_EQ(run(bmptrace::conversionProgram(), expected, 1).first, 0);

    const ThreadLimitCase cases[] = { { "no thread at all", 0 }, { "a few threads", 3 } };
    for (const ThreadLimitCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<batch::Job> jobs;
        for (int i = 0; i < 40; ++i) {
            const std::string name = i % 2 == 0 ? "a" : "b";
            jobs.push_back({ folder / (name + ".bmp"),
                    folder / (std::string(c.name) + std::to_string(i) + ".txt"), {} });
        }
        const std::optional<std::string> result = testing_support::inChild([&]() -> std::string {
            // Stacks far larger than a conversion's memory, so that the limit refuses threads
            // and leaves the conversions the room they need.
            constexpr std::size_t stack = std::size_t(256) << 20;
            pthread_attr_t attributes;
            if (::pthread_attr_init(&attributes) != 0
                    || ::pthread_attr_setstacksize(&attributes, stack) != 0
                    || ::pthread_setattr_default_np(&attributes) != 0)
                return "no stack size";
            if (!testing_support::limitAddressSpaceGrowth(c.threadsRoom * stack + (64 << 20)))
                return "no limit";
            const auto [status, messages] = run(bmptrace::conversionProgram(), jobs, 300);
            return std::to_string(status) + " " + messages;
        });
        ASSERT_EQ(result, "0 ");
        for (std::size_t i = 0; i < jobs.size(); ++i)
            EXPECT_EQ(fileText(jobs[i].output), fileText(expected[i % 2].output)) << i;
    }
}

// Hides /proc in a mount namespace of this process alone, so that new files cannot be made
// without a name and each save has a hidden name until it is complete. Needs root.
bool withoutUnnamedFiles()
{
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// The hidden files in folder.
std::vector<std::string> hiddenFiles(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

// A batch that a signal ends while it saves leaves no hidden file: the signal removes them and
// still ends the process, as without the removal.
TEST(RunJobs, anInterruptedBatchLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    // Large enough that its save takes a while: 1500 × 1500 positions.
    testing_support::writeBmpFile(folder / "big.bmp", core::Bitmap(1500, 1500));
    const std::string out = folder / "out";
    ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        const std::optional<std::string> result = testing_support::inChild([&]() -> std::string {
            if (!withoutUnnamedFiles())
                return "skip";
            // The signal comes as soon as the hidden file of the save is there.
            std::thread watcher([&out, signal] {
                while (hiddenFiles(out).empty())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                ::kill(::getpid(), signal);
            });
            watcher.detach();
            const std::vector<batch::Job> jobs{ { folder / "big.bmp", out + "/big.txt", {} } };
            run(bmpraster::conversionProgram(), jobs, 1);
            return "not interrupted";
        });
        if (result == "skip")
            GTEST_SKIP() << "needs root for a mount namespace";
        EXPECT_EQ(result, "killed by signal " + std::to_string(signal));
        EXPECT_EQ(hiddenFiles(out), std::vector<std::string>{});
        EXPECT_FALSE(fileExists(out + "/big.txt"));
    }
}

// A signal during the third image of a batch: the two programs finished before it stay as
// they were written, and neither the third nor any after it is there, under its name or a
// hidden one.
TEST(RunJobs, aSignalDuringTheThirdImageLeavesTheFinishedOnesAndNoOther)
{
    ScratchFolder folder;
    // Every pixel a depth of its own, so that each program takes a while to write.
    core::Bitmap photo(600, 600);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setColour(x, y, core::greyColour((x * 7 + y * 13) % 256));
    testing_support::writeBmpFile(folder / "photo.bmp", photo);
    const batch::Program program = bmpraster::conversionProgram();
    ASSERT_EQ(run(program, { { folder / "photo.bmp", folder / "whole.txt", {} } }, 1).first, 0);
    const std::string whole = fileText(folder / "whole.txt");
    const std::string out = folder / "out";
    ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
    std::vector<batch::Job> jobs;
    for (int i = 0; i < 5; ++i)
        jobs.push_back({ folder / "photo.bmp", out + "/p" + std::to_string(i) + ".txt", {} });
    const std::optional<std::string> result = testing_support::inChild([&]() -> std::string {
        // Where it can, each save has a hidden name, which the signal must remove.
        const bool hiddenNames = withoutUnnamedFiles();
        std::thread watcher([&] {
            // The second program is named: the third is made next, into its file.
            while (!fileExists(jobs[1].output) || (hiddenNames && hiddenFiles(out).empty()))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            ::kill(::getpid(), SIGINT);
        });
        watcher.detach();
        run(program, jobs, 1);
        return "not interrupted";
    });
    EXPECT_EQ(result, "killed by signal " + std::to_string(SIGINT));
    EXPECT_EQ(fileText(jobs[0].output), whole);
    EXPECT_EQ(fileText(jobs[1].output), whole);
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(fileExists(jobs[i].output)) << i;
    EXPECT_EQ(hiddenFiles(out), std::vector<std::string>{});
}

} // namespace
