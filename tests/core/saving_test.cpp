#include "core/errors.h"
#include "core/saving.h"

#include "support/fake_dialogs.h"
#include "support/fake_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using core::Button;
using core::ListBox;
using Log = std::vector<std::string>;

const std::string saveLine = "save \"Txt file (*.txt) | *.txt\" \".\" -> ";

std::string contentOf(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void create(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

core::Listing listingOf(std::initializer_list<const char *> lines)
{
    core::Listing listing;
    for (const char *line : lines)
        listing.append(line);
    return listing;
}

// What a child process reports back: the message of the InOutError it ended with, "none", or
// "skip" when it could not give up root's power over permissions.
std::string inChild(const std::function<void()> &work, bool withoutPrivileges)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result = "none";
        if (withoutPrivileges && ::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            result = "skip";
        } else {
            try {
                work();
            } catch (const core::InOutError &error) {
                result = error.what();
            } catch (...) {
                result = "another error";
            }
        }
        if (::write(channel[1], result.data(), result.size()) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

class Saving : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "saving_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Searchable by the unprivileged child, writable only by the owner.
        ::chmod(folder.c_str(), 0755);
    }
    void TearDown() override
    {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_directory())
                ::chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(folder);
    }

    std::string path(const std::string &name) const { return folder + "/" + name; }

    // Every name in the folder, to show that no temporary file was left.
    std::vector<std::string> names(const std::string &subfolder = "") const
    {
        std::vector<std::string> result;
        for (const auto &entry : std::filesystem::directory_iterator(folder + "/" + subfolder))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    void fill(std::initializer_list<const char *> lines)
    {
        form.recording = false;
        for (const char *line : lines)
            form.append(ListBox::ListBox1, line);
        form.recording = true;
    }

    std::string folder;
    testing_support::FakeForm form;
    testing_support::FakeDialogs dialogs;
};

TEST_F(Saving, writesTheListWithTxtAppended)
{
    fill({ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120" });
    dialogs.saveAnswers.push_back(path("prog"));
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(dialogs.log, (Log{ saveLine + path("prog") }));
    EXPECT_EQ(contentOf(path("prog.txt")), "G90 G80 G40 M3\r\nG92 X0 Y0 Z0\r\nF120\r\n");
    EXPECT_EQ(std::filesystem::file_size(path("prog.txt")), 36u);
    EXPECT_EQ(form.log, (Log{ "enable Button3 off" }));
    EXPECT_EQ(names(), (std::vector<std::string>{ "prog.txt" }));
}

TEST_F(Saving, aChosenTxtNameGetsTxtAgainAndTheOtherFileIsNotAsked)
{
    create(path("prog.txt"), "old");
    fill({ "M30" });
    dialogs.saveAnswers.push_back(path("prog.txt"));
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(dialogs.log, (Log{ saveLine + path("prog.txt") })); // no overwrite prompt
    EXPECT_EQ(contentOf(path("prog.txt")), "old");
    EXPECT_EQ(contentOf(path("prog.txt.txt")), "M30\r\n");
}

TEST_F(Saving, overwritePromptNoKeepsFileAndButton)
{
    create(path("prog.txt"), "old");
    fill({ "M30" });
    dialogs.saveAnswers.push_back(path("prog"));
    dialogs.warningAnswers.push_back(false);
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(dialogs.log,
            (Log{ saveLine + path("prog"),
                    "warning \"The file " + path("prog.txt")
                            + " already exists. Overwite?\" -> no" }));
    EXPECT_EQ(contentOf(path("prog.txt")), "old");
    EXPECT_TRUE(form.log.empty());
    EXPECT_TRUE(form.enabled(Button::Button3));
}

TEST_F(Saving, overwritePromptYesReplacesTheFile)
{
    create(path("prog.txt"), "a much longer old content than the new one");
    ::chmod(path("prog.txt").c_str(), 0640);
    fill({ "M5", "M30" });
    dialogs.saveAnswers.push_back(path("prog"));
    dialogs.warningAnswers.push_back(true);
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(contentOf(path("prog.txt")), "M5\r\nM30\r\n");
    EXPECT_EQ(std::filesystem::status(path("prog.txt")).permissions(),
            std::filesystem::perms(0640)); // the permissions it had
    EXPECT_EQ(form.log, (Log{ "enable Button3 off" }));
    EXPECT_EQ(names(), (std::vector<std::string>{ "prog.txt" }));
}

TEST_F(Saving, cancelWritesNothingAndKeepsTheButton)
{
    fill({ "M30" });
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);
    EXPECT_EQ(dialogs.log, (Log{ saveLine + "cancel" }));
    EXPECT_TRUE(form.log.empty());
    EXPECT_TRUE(names().empty());
}

TEST_F(Saving, rasterWritesItsOptimisedListingAndKeepsItsButtons)
{
    fill({ "usage text" });
    form.recording = false;
    form.append(ListBox::ListBox2, "M30");
    form.recording = true;
    dialogs.saveAnswers.push_back(path("raster"));
    core::saveProgram(form, dialogs, ListBox::ListBox2, false);
    EXPECT_EQ(contentOf(path("raster.txt")), "M30\r\n");
    EXPECT_TRUE(form.log.empty());
}

TEST_F(Saving, anEmptyListGivesAnEmptyFile)
{
    create(path("empty.txt"), "old");
    dialogs.saveAnswers.push_back(path("empty"));
    dialogs.warningAnswers.push_back(true);
    core::saveProgram(form, dialogs, ListBox::ListBox2, false);
    EXPECT_TRUE(std::filesystem::exists(path("empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(path("empty.txt")), 0u);
}

TEST_F(Saving, aNewFileGetsTheUsualPermissions)
{
    const mode_t previous = ::umask(027);
    core::writeListing(path("new.txt"), listingOf({ "M30" }));
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(path("new.txt")).permissions(),
            std::filesystem::perms(0640)); // 0666 less the umask
}

TEST_F(Saving, aFailedSaveKeepsTheButtonAndReportsTheSystemMessage)
{
    std::filesystem::create_directory(path("prog.txt"));
    fill({ "M30" });
    dialogs.saveAnswers.push_back(path("prog"));
    dialogs.warningAnswers.push_back(true);
    try {
        core::saveProgram(form, dialogs, ListBox::ListBox1, true);
        ADD_FAILURE() << "no error";
    } catch (const core::InOutError &error) {
        EXPECT_EQ(
                std::string(error.what()), "Cannot write " + path("prog.txt") + ": Is a directory");
    }
    EXPECT_TRUE(form.log.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{ "prog.txt" }));
}

TEST_F(Saving, failuresLeaveTheOldFileAndNoTemporaryFile)
{
    std::filesystem::create_directory(path("locked"));
    create(path("locked/old.txt"), "old");
    ::chmod(path("locked/old.txt").c_str(), 0666);
    ::chmod(path("locked").c_str(), 0555);
    create(path("readonly.txt"), "old");
    ::chmod(path("readonly.txt").c_str(), 0444);
    create(path("big.txt"), "old");
    ::chmod(path("big.txt").c_str(), 0666);
    ::chmod(folder.c_str(), 0777);

    const core::Listing small = listingOf({ "G90 G80 G40 M3", "M30" });
    core::Listing large;
    for (int i = 0; i < 100000; ++i)
        large.append("G01 Z-.151 X12.5 Y40");

    const struct
    {
        const char *name;
        std::string target;
        const core::Listing &lines;
        bool withoutPrivileges;
        std::function<void()> setUp;
        std::string message;
    } cases[] = {
        { "unwritable folder, new file", path("locked/new.txt"), small, true, {},
                "Cannot write " + path("locked/new.txt") + ": Permission denied" },
        { "unwritable folder, writable old file", path("locked/old.txt"), small, true, {},
                "Cannot write " + path("locked/old.txt") + ": Permission denied" },
        { "read-only file", path("readonly.txt"), small, true, {},
                "Cannot write " + path("readonly.txt") + ": Permission denied" },
        { "missing folder", path("missing/x.txt"), small, false, {},
                "Cannot write " + path("missing/x.txt") + ": No such file or directory" },
        // No more room part-way through the text: the file size limit stands in for a full
        // disk.
        { "no room part-way", path("big.txt"), large, false,
                [] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{ 100000, 100000 };
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                },
                "Cannot write " + path("big.txt") + ": File too large" },
        { "full device", "/dev/full", small, false, {},
                "Cannot write /dev/full: No space left on device" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = inChild(
                [&] {
                    if (c.setUp)
                        c.setUp();
                    core::writeListing(c.target, c.lines);
                },
                c.withoutPrivileges);
        if (message == "skip") {
            ADD_FAILURE() << "could not drop privileges";
            continue;
        }
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(contentOf(path("locked/old.txt")), "old");
    EXPECT_EQ(contentOf(path("readonly.txt")), "old");
    EXPECT_EQ(contentOf(path("big.txt")), "old");
    EXPECT_EQ(names("locked"), (std::vector<std::string>{ "old.txt" }));
    EXPECT_EQ(names(), (std::vector<std::string>{ "big.txt", "locked", "readonly.txt" }));
}

TEST_F(Saving, aLinkIsWrittenThrough)
{
    create(path("real.txt"), "old");
    std::filesystem::create_symlink("real.txt", path("link.txt"));
    core::writeListing(path("link.txt"), listingOf({ "M30" }));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.txt")));
    EXPECT_EQ(contentOf(path("real.txt")), "M30\r\n");
}

TEST_F(Saving, manyLinesAndLongLinesAreWrittenWhole)
{
    core::Listing lines;
    std::string expected;
    const std::string longLine(3u << 20, 'x'); // longer than any write buffer
    for (int i = 0; i < 300000; ++i) {
        const std::string line = i == 1000 ? longLine : "X" + std::to_string(i) + " Y40";
        lines.append(line);
        expected += line + "\r\n";
    }
    core::writeListing(path("many.txt"), lines);
    EXPECT_TRUE(contentOf(path("many.txt")) == expected);
    EXPECT_EQ(names(), (std::vector<std::string>{ "many.txt" }));
}

} // namespace
