#include "core/errors.h"
#include "core/scratch_program.h"

#include "support/child_process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

struct Collected final : core::LineSink
{
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Every line comes back as it went in, whatever its bytes: line ends and NUL inside a line (a
// typed field may hold them), empty lines, lengths that take more than one byte to tell, a line
// longer than a block of the reading, and lines across the blocks' edges. It reads alike each
// time, and has no name in its folder meanwhile.
TEST(ScratchProgram, everyLineComesBackWholeAsOftenAsItIsRead)
{
    testing_support::ScratchFolder folder;
    std::vector<std::string> lines = { "G00 Z2", "", std::string("a\r\nb\0c", 7), "\r", "\n",
        std::string(127, 'x'), std::string(128, 'y'), std::string(16384, 'z'),
        std::string(3u << 20, 'w') };
    for (int i = 0; i < 200000; ++i)
        lines.push_back("G01 Z-.151 X" + std::to_string(i) + " Y40");
    core::ScratchProgram scratch(folder.path());
    for (const std::string &line : lines)
        scratch.line(line);
    ASSERT_EQ(scratch.finish(), 0);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
    for (int reading = 0; reading < 2; ++reading) {
        Collected back;
        scratch.read(back);
        EXPECT_TRUE(back.lines == lines) << "reading " << reading;
    }
}

// A folder that takes no new file leaves the lines to the folder for temporary files.
TEST(ScratchProgram, aFolderThatTakesNoFileLeavesItToTheTemporaryFolder)
{
    testing_support::ScratchFolder temporary;
    const std::optional<std::string> result = testing_support::inChild([&]() -> std::string {
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        core::ScratchProgram scratch(temporary / "missing");
        scratch.line("M30");
        if (scratch.finish() != 0)
            return "not written";
        Collected back;
        scratch.read(back);
        return back.lines == std::vector<std::string>{ "M30" } ? "read back" : "other lines";
    });
    EXPECT_EQ(result, "read back");
}

// A write that fails drops the lines after it, and finish() and read() say why; the file-size
// limit stands in for a full disk.
TEST(ScratchProgram, aFailedWriteIsToldAndNothingIsReadBack)
{
    testing_support::ScratchFolder folder;
    const std::optional<std::string> result = testing_support::inChild([&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{ 100000, 100000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        core::ScratchProgram scratch(folder.path());
        for (int i = 0; i < 100000; ++i)
            scratch.line("G01 Z-.151 X12.5 Y40");
        const int error = scratch.finish();
        try {
            Collected back;
            scratch.read(back);
        } catch (const core::InOutError &failure) {
            return std::to_string(error) + " " + failure.what();
        }
        return "read";
    });
    EXPECT_EQ(result,
            std::to_string(EFBIG) + " Cannot read the program kept on disk: File too large");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{});
}

} // namespace
