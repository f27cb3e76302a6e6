#include "runner.h"

#include "interruption.h"
#include "memory_share.h"

#include "core/controller_save.h"
#include "core/errors.h"
#include "core/gauge_state.h"
#include "core/line_stream.h"
#include "core/listing_writer.h"
#include "core/memory_budget.h"
#include "core/saving.h"
#include "core/scratch_program.h"
#include "core/version.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace batch {

namespace {

using Clock = std::chrono::steady_clock;

// How often the moving line is brought up to date.
constexpr auto progressInterval = std::chrono::milliseconds(100);

std::string fileNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

std::string outputFor(const std::string &input, const OutputChoice &choice)
{
    switch (choice.kind) {
    case OutputChoice::Kind::File:
        return choice.path;
    case OutputChoice::Kind::Folder:
        return joined(choice.path, fileNameOf(input) + choice.extension);
    case OutputChoice::Kind::BesideInput:
        break;
    }
    return input + choice.extension;
}

bool exists(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The file a path names (links followed), where there is one.
std::optional<std::pair<dev_t, ino_t>> fileAt(const std::string &path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair{ status.st_dev, status.st_ino };
}

// A path from the root without "." and ".." steps or repeated slashes, so that two spellings
// of a name of a file not there yet compare equal.
std::string plainPath(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// The inputs of a run, by name and by file, for telling whether an output would replace one.
class Inputs
{
public:
    explicit Inputs(const std::vector<std::string> &inputs)
    {
        for (const std::string &input : inputs) {
            m_names.insert(plainPath(input));
            if (const auto file = fileAt(input))
                m_files.insert(*file);
        }
    }

    bool holds(const std::string &path) const
    {
        if (m_names.count(plainPath(path)) != 0)
            return true;
        const auto file = fileAt(path);
        return file && m_files.count(*file) != 0;
    }

private:
    std::set<std::string> m_names;
    std::set<std::pair<dev_t, ino_t>> m_files;
};

std::string existingFileMessage(const std::string &path)
{
    return "The file " + path + " already exists (--force replaces it)";
}

[[noreturn]] void cannotWriteStandardOutput(int error)
{
    throw core::InOutError(
            "Cannot write the standard output: " + std::system_category().message(error));
}

// The lines with CR LF on standard output, as a save writes them to a file.
void writeStandardOutput(const core::LineSource &source)
{
    const int error = core::writeLines(
            STDOUT_FILENO, [&source](core::LineSink &out) { source.read(out); }, "\r\n");
    if (error != 0)
        cannotWriteStandardOutput(error);
}

// The program for the controller on standard output, as its save writes it to a file.
void writeStandardOutput(const core::ProgramWriter &writer, const core::LineSource &source,
        const core::ControllerJob &job)
{
    const core::ProgramMeasure measure = writer.measure(source, job);
    const int error = core::writeLines(
            STDOUT_FILENO, [&](core::LineSink &out) { writer.write(source, job, measure, out); },
            core::controllerRow(job.controller).lineEnd);
    if (error != 0)
        cannotWriteStandardOutput(error);
}

// The job of writing one conversion's program for the controller, from the fields the window
// would read when its save is clicked.
core::ControllerJob jobFor(const Program &program, const std::string &input,
        const ConversionResult &result, const ControllerOutput &output)
{
    core::ControllerJob job;
    job.controller = output.controller;
    job.settings = output.settings;
    job.description = core::describeFields(
            [&result](core::Field field) {
                return result.fieldTexts[static_cast<std::size_t>(field)];
            },
            std::string(program.name) + " " + core::programVersion(), fileNameOf(input),
            program.window);
    job.commasAsPoints = true;
    return job;
}

// What the reporting thread knows of one job.
struct Slot final : core::GaugeObserver
{
    std::atomic<std::int64_t> progress{ 0 };
    std::atomic<std::int64_t> maximum{ 0 };
    std::atomic<bool> started{ false };
    // Written by the worker before `done` is set under the lock, read after.
    bool done = false;
    bool converted = false;
    std::string message;
    double seconds = 0;

    // From GaugeObserver
    void gaugeChanged(const core::GaugeState &gauge) override
    {
        progress.store(gauge.progress(), std::memory_order_relaxed);
        maximum.store(gauge.maximum(), std::memory_order_relaxed);
    }

    int percent() const
    {
        core::GaugeState gauge;
        gauge.setMaximum(maximum.load(std::memory_order_relaxed));
        gauge.setProgress(progress.load(std::memory_order_relaxed));
        return gauge.percent();
    }
};

// A conversion or a save that ends with the text of its box.
struct JobFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The program straight into its file as it is made, the listing as it stands.
void streamListing(const Program &program, const Job &job, const RunOptions &options,
        Session &session, Slot &slot)
{
    core::streamProgramFile(
            job.output,
            [&](core::LineSink &file) {
                ConversionResult result =
                        convertImage(program, session, job.input, options.fields, &slot, &file);
                if (!result.converted)
                    throw JobFailed(result.message);
                // Asked again before the file takes its name.
                if (!options.force && exists(job.output))
                    throw JobFailed(existingFileMessage(job.output));
            },
            "\r\n");
}

// The program kept on disk until it is complete, then written where nothing may be written
// before (standard output) or read twice (for a controller: once to check and measure it).
void convertThroughScratch(const Program &program, const Job &job, const RunOptions &options,
        Session &session, Slot &slot)
{
    const bool toStandardOutput = job.output == standardOutputName;
    // Beside the program's file, on the disk that is to hold it anyway: where its links lead.
    // A target that cannot be followed is said by the save, after the program's own errors.
    std::string target = job.output;
    if (!toStandardOutput) {
        try {
            target = core::resolvedTarget(job.output);
        } catch (const std::exception &) {
        }
    }
    const std::unique_ptr<core::ScratchProgram> scratch = toStandardOutput
            ? std::make_unique<core::ScratchProgram>()
            : std::make_unique<core::ScratchProgram>(core::folderOf(target));
    ConversionResult result =
            convertImage(program, session, job.input, options.fields, &slot, scratch.get());
    if (!result.converted)
        throw JobFailed(result.message);
    // The fields are read before anything is written, as the window's save reads them.
    std::optional<core::ControllerJob> controllerJob;
    if (options.controller)
        controllerJob = jobFor(program, job.input, result, *options.controller);
    if (!toStandardOutput && !options.force && exists(job.output))
        throw JobFailed(existingFileMessage(job.output));
    if (const int error = scratch->finish()) {
        if (!toStandardOutput)
            core::cannotWrite(job.output, error);
        throw core::InOutError("Cannot keep the program on disk until it is complete: "
                + std::system_category().message(error));
    }
    if (toStandardOutput) {
        if (controllerJob)
            writeStandardOutput(*options.controller->writer, *scratch, *controllerJob);
        else
            writeStandardOutput(*scratch);
    } else {
        core::writeForController(job.output, *options.controller->writer, *scratch, *controllerJob);
    }
}

// Converts and saves one job; the message when it fails. The program is never held whole in
// memory: it goes to its file as it is made, or to disk first where it must be complete
// before it is written.
void runJob(const Program &program, const Job &job, const RunOptions &options, Session &session,
        Slot &slot)
{
    slot.started.store(true, std::memory_order_relaxed);
    if (!job.refusal.empty()) {
        slot.message = job.refusal;
        return;
    }
    const bool toStandardOutput = job.output == standardOutputName;
    // Refused before the work, and asked again before the file is written.
    if (!toStandardOutput && !options.force && exists(job.output)) {
        slot.message = existingFileMessage(job.output);
        return;
    }
    try {
        if (toStandardOutput || options.controller)
            convertThroughScratch(program, job, options, session, slot);
        else
            streamListing(program, job, options, session, slot);
    } catch (const std::exception &error) {
        slot.message = error.what();
        return;
    }
    slot.converted = true;
}

// What a job's conversion holds at most, for the batch's share of memory: nothing for a job
// that is refused before it converts, and for an image whose headers do not tell its size, what its own
// load and generate command check against what is left.
std::optional<ConversionNeed> jobNeed(Session &session, const Job &job, const RunOptions &options)
{
    // A job that runJob refuses at once waits for no memory.
    if (!job.refusal.empty()
            || (job.output != standardOutputName && !options.force && exists(job.output)))
        return std::nullopt;
    try {
        return conversionNeed(session, job.input, options.fields);
    } catch (const std::exception &) {
        // Not even the reading of the headers had room: the conversion says so itself.
        return std::nullopt;
    }
}

std::string secondsText(double seconds)
{
    char buffer[32];
    const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 2);
    return std::string(buffer, end.ptr);
}

// Erases the moving line of a terminal.
constexpr const char *clearLine = "\r\033[K";

} // namespace

std::vector<Job> planJobs(const std::vector<std::string> &inputs, const OutputChoice &choice)
{
    const Inputs read(inputs);
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers; // output, as a plain path -> the input writing it
    for (const std::string &input : inputs) {
        Job job{ input, outputFor(input, choice), {} };
        const auto [earlier, fresh] = writers.emplace(plainPath(job.output), input);
        // An input is never replaced, --force or not: another job may still be reading it.
        if (job.output != standardOutputName && read.holds(job.output))
            job.refusal = "the program would be written over the input " + job.output;
        else if (!fresh)
            job.refusal =
                    "the program of " + earlier->second + " is already written to " + job.output;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::string progressText(const std::string &input, int percent)
{
    return input + ": " + std::to_string(percent) + "%";
}

std::string doneText(const std::string &input, double seconds)
{
    return input + ": 100% " + secondsText(seconds) + " s";
}

int runJobs(const Program &program, const std::vector<Job> &jobs, const RunOptions &options,
        const StatePreparation &prepare, std::ostream &messages)
{
    const InterruptionCleanup interruptionCleanup;
    // For the whole batch, not save by save: a save ending on one thread would otherwise give
    // the signal back its default while another thread writes past the limit, which would end
    // the process instead of failing that write; and a program kept on disk while it is made
    // (ScratchProgram) is written outside any save.
    const core::FileSizeSignalIgnored fileSizeSignalIgnored;
    const std::size_t count = jobs.size();
    const std::unique_ptr<Slot[]> slots(new Slot[count]);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{ 0 };

    // What the system gives the batch as it begins, shared by its conversions.
    MemoryShare share(core::memoryProbe().figures().usable());

    // Converts the next job not yet taken, once its memory is there; false when none is left.
    auto convertNext = [&] {
        const std::size_t i = next.fetch_add(1);
        if (i >= count)
            return false;
        // The job's state, prepared in the thread that converts it, and what it will need.
        std::unique_ptr<Session> session;
        std::optional<std::string> failure;
        std::optional<ConversionNeed> need;
        try {
            session = program.newSession();
            if (prepare)
                prepare(session->coreState());
            need = jobNeed(*session, jobs[i], options);
        } catch (const std::exception &error) {
            // Nothing may leave a worker thread: an error outside the conversion's own
            // handling (out of memory, say) fails this input alone.
            failure = error.what();
        }
        const std::uint64_t bytes = need ? need->total : 0;
        Clock::time_point start;
        if (share.take(i, bytes)) {
            start = Clock::now();
            if (failure) {
                slots[i].message = *failure;
            } else {
                try {
                    runJob(program, jobs[i], options, *session, slots[i]);
                } catch (const std::exception &error) {
                    slots[i].converted = false;
                    slots[i].message = error.what();
                }
            }
            session.reset();
            share.give(bytes);
        } else {
            start = Clock::now();
            // Named as the window names it: the image where its load alone is too much.
            slots[i].message = (need->load > *share.budget()
                            ? core::notEnoughImageMemory(need->load, share.budget())
                            : core::notEnoughMemory(need->total, share.budget()))
                                       .what();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        {
            const std::lock_guard lock(mutex);
            slots[i].seconds = seconds;
            slots[i].done = true;
        }
        finished.notify_all();
        return true;
    };
    const std::size_t workerCount =
            std::clamp<std::size_t>(options.jobs, 1, std::max<std::size_t>(count, 1));
    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (std::size_t i = 0; i < workerCount; ++i) {
        try {
            workers.emplace_back([&convertNext] {
                while (convertNext()) { }
            });
        } catch (const std::exception &) {
            // The system gives no more threads (a limit on threads or on address space): the
            // workers started take all the jobs, and without any the calling thread does.
            break;
        }
    }

    // Reports the jobs in their order: each waits until it is done, its moving line showing
    // how far it has come.
    int status = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Slot &slot = slots[i];
        const std::string &input = jobs[i].input;
        if (workers.empty())
            convertNext(); // the jobs are taken in their order, so this one is job i
        std::string shown;
        std::unique_lock lock(mutex);
        while (!slot.done) {
            if (options.showProgress && slot.started.load(std::memory_order_relaxed)) {
                const std::string text = progressText(input, slot.percent());
                if (text != shown) {
                    messages << clearLine << text << std::flush;
                    shown = text;
                }
            }
            finished.wait_for(lock, progressInterval);
        }
        lock.unlock();
        if (options.showProgress)
            messages << clearLine;
        if (slot.converted) {
            if (options.showProgress)
                messages << doneText(input, slot.seconds) << '\n';
        } else {
            status = 1;
            messages << input << ": " << slot.message << '\n';
        }
        messages << std::flush;
    }
    for (std::thread &worker : workers)
        worker.join();
    return status;
}

} // namespace batch
