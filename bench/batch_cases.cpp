#include "batch_cases.h"

#include "app/conversion_state.h"
#include "batch/runner.h"
#include "support/bmp_writer.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace bench {

std::vector<std::string> writeImages(
        const std::string &folder, const core::Bitmap &image, int count)
{
    std::vector<std::string> inputs;
    for (int i = 0; i < count; ++i) {
        const std::string input =
                (std::filesystem::path(folder) / ("image" + std::to_string(i) + ".bmp")).string();
        testing_support::writeBmpFile(input, image);
        inputs.push_back(input);
    }
    return inputs;
}

Outcome batchConversion(const batch::Program &program, const core::Bitmap &image, int count,
        unsigned jobs, const std::string &folder)
{
    const std::filesystem::path root(folder);
    std::filesystem::create_directories(root / "out");
    const std::vector<std::string> inputs = writeImages(folder, image, count);
    batch::RunOptions options;
    options.jobs = jobs;
    options.force = true;
    std::ostringstream messages;
    const double start = now();
    const int status = batch::runJobs(program,
            batch::planJobs(inputs, { batch::OutputChoice::Kind::Folder, (root / "out").string() }),
            options, app::prepareConversionState, messages);
    const double seconds = now() - start;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return { seconds, 0, 0,
        std::to_string(count) + " images, " + std::to_string(jobs) + " job" + (jobs == 1 ? "" : "s")
                + ", " + std::to_string(int(count / seconds + 0.5)) + " images/s"
                + (status == 0 ? "" : ", FAILED: " + messages.str()) };
}

} // namespace bench
