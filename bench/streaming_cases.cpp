#include "streaming_cases.h"

#include "batch_cases.h"

#include "app/conversion_state.h"
#include "batch/runner.h"
#include "core/controllers.h"
#include "core/memory_budget.h"
#include "core/saving.h"
#include "support/bmp_writer.h"
#include "view/controller_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace bench {

namespace {

std::string mebibytes(long long bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

std::uint64_t fileBytes(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The figures of one conversion that wrote output under root, which is then removed.
Outcome conversionOutcome(double seconds, long long peak, long long bitmapBytes,
        const std::string &output, const std::filesystem::path &root, const std::string &failure)
{
    const std::uint64_t programBytes = fileBytes(output);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    Outcome outcome;
    outcome.seconds = seconds;
    outcome.note = "conversion peak " + mebibytes(peak) + " = bitmap + "
            + mebibytes(peak - bitmapBytes) + ", program "
            + mebibytes(static_cast<long long>(programBytes))
            + (failure.empty() ? "" : ", FAILED: " + failure);
    return outcome;
}

} // namespace

Outcome streamedConversion(const batch::Program &program, const core::Bitmap &image, bool inMemory,
        const std::string &folder)
{
    const std::filesystem::path root(folder);
    std::filesystem::create_directories(root);
    const std::string input = (root / "image.bmp").string();
    const std::string output = (root / "image.bmp.txt").string();
    testing_support::writeBmpFile(input, image);
    const long long bitmapBytes = static_cast<long long>(image.width()) * image.height() * 4;
    std::string failure;
    const long long start = startPeak();
    const double begin = now();
    if (inMemory) {
        const batch::ConversionResult result = batch::convertImage(
                program, input, {}, app::prepareConversionState, nullptr, nullptr);
        if (result.converted)
            core::writeListing(output, result.program);
        else
            failure = result.message;
    } else {
        batch::RunOptions options;
        options.force = true;
        std::ostringstream messages;
        if (batch::runJobs(program, { { input, output, {} } }, options, app::prepareConversionState,
                    messages)
                != 0)
            failure = messages.str();
    }
    return conversionOutcome(now() - begin, peakSince(start), bitmapBytes, output, root, failure);
}

Outcome streamedForGrbl(
        const batch::Program &program, const core::Bitmap &image, const std::string &folder)
{
    const std::filesystem::path root(folder);
    std::filesystem::create_directories(root);
    const std::string input = (root / "image.bmp").string();
    const std::string output = (root / "image.bmp.nc").string();
    testing_support::writeBmpFile(input, image);
    const long long bitmapBytes = static_cast<long long>(image.width()) * image.height() * 4;
    batch::RunOptions options;
    options.force = true;
    options.controller = batch::ControllerOutput{ core::Controller::Grbl,
        core::defaultSettings(core::Controller::Grbl), &view::controllerWriter() };
    std::ostringstream messages;
    const long long start = startPeak();
    const double begin = now();
    const int status = batch::runJobs(
            program, { { input, output, {} } }, options, app::prepareConversionState, messages);
    return conversionOutcome(now() - begin, peakSince(start), bitmapBytes, output, root,
            status == 0 ? std::string() : messages.str());
}

Outcome streamedBatch(const batch::Program &program, const core::Bitmap &image, int count,
        unsigned jobs, const std::string &folder)
{
    const std::filesystem::path root(folder);
    std::filesystem::create_directories(root / "out");
    const std::vector<std::string> inputs = writeImages(folder, image, count);
    const long long bitmapBytes = static_cast<long long>(image.width()) * image.height() * 4;
    batch::RunOptions options;
    options.jobs = jobs;
    options.force = true;
    std::ostringstream messages;
    const std::optional<std::uint64_t> budget = core::memoryProbe().figures().usable();
    const long long start = startPeak();
    const double begin = now();
    const int status = batch::runJobs(program,
            batch::planJobs(inputs, { batch::OutputChoice::Kind::Folder, (root / "out").string() }),
            options, app::prepareConversionState, messages);
    const double seconds = now() - begin;
    const long long peak = peakSince(start);
    std::uint64_t programBytes = 0;
    int converted = 0;
    for (const auto &entry : std::filesystem::directory_iterator(root / "out")) {
        programBytes += entry.file_size();
        ++converted;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    Outcome outcome;
    outcome.seconds = seconds;
    outcome.note = std::to_string(converted) + " of " + std::to_string(count) + " converted, "
            + std::to_string(jobs) + " jobs, batch peak " + mebibytes(peak) + " = "
            + std::to_string(std::min<long long>(jobs, count)) + " bitmaps + "
            + mebibytes(peak - std::min<long long>(jobs, count) * bitmapBytes)
            + (budget && static_cast<std::uint64_t>(peak) <= *budget ? ", within" : ", NOT within")
            + " the budget " + (budget ? mebibytes(static_cast<long long>(*budget)) : "none")
            + ", programs " + mebibytes(static_cast<long long>(programBytes))
            + (status == 0 ? "" : ", FAILED: " + messages.str());
    return outcome;
}

} // namespace bench
