#include "core/errors.h"
#include "core/saving.h"

#include "support/child_process.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "support/files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using core::Button;
using core::ListBox;
using testing_support::fileText;
using testing_support::writeText;
using Log = std::vector<std::string>;

const std::string saveLine = "save \"Txt file (*.txt) | *.txt\" \".\" -> ";
constexpr uid_t nobody = 65534;

std::string folderOf(const std::string &path)
{
    return std::filesystem::path(path).parent_path().string();
}

core::Listing listingOf(std::initializer_list<const char *> lines)
{
    core::Listing listing;
    for (const char *line : lines)
        listing.append(line);
    return listing;
}

// The two saves of a program from its lines: of the listing as it stands, and of a program
// made while it is saved, which must keep every rule of the first.
struct Saver
{
    const char *name;
    void (*save)(const std::string &path, const core::Listing &lines);
};
const Saver savers[] = {
    { "the listing as it stands", core::writeListing },
    { "made while it is saved",
            [](const std::string &path, const core::Listing &lines) {
                core::streamProgramFile(
                        path,
                        [&lines](core::LineSink &sink) { core::ListingSource(lines).read(sink); },
                        "\r\n");
            } },
};

// Gives up root's power over permissions, as the user nobody; false when that fails.
bool withoutPrivileges()
{
    return ::geteuid() != 0
            || (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0);
}

// Runs work in a child (optionally as nobody) and gives the message of the InOutError it
// ended with, "none", "blocked" when it did not end in time, or how the child died.
std::string inChild(const std::function<void()> &work, bool unprivileged)
{
    const std::optional<std::string> result = testing_support::inChild(
            [&]() -> std::string {
                if (unprivileged && !withoutPrivileges())
                    return "skip";
                try {
                    work();
                } catch (const core::InOutError &error) {
                    return error.what();
                }
                return "none";
            },
            std::chrono::seconds(20));
    return result.value_or("blocked");
}

class Saving : public testing::Test
{
protected:
    // Searchable by the unprivileged child, writable only by the owner.
    void SetUp() override { ::chmod(folder.path().c_str(), 0755); }

    std::string path(const std::string &name) const { return folder / name; }

    // Every name in the folder, to show that no temporary file was left.
    std::vector<std::string> names(const std::string &subfolder = "") const
    {
        std::vector<std::string> result;
        for (const auto &entry : std::filesystem::directory_iterator(folder / subfolder))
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

    testing_support::ScratchFolder folder;
    testing_support::FakeForm form;
    testing_support::FakeDialogs dialogs;
};

TEST_F(Saving, writesTheListWithTxtAppended)
{
    fill({ "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120" });
    dialogs.saveAnswers.push_back(path("prog"));
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(dialogs.log, (Log{ saveLine + path("prog") }));
    EXPECT_EQ(fileText(path("prog.txt")), "G90 G80 G40 M3\r\nG92 X0 Y0 Z0\r\nF120\r\n");
    EXPECT_EQ(std::filesystem::file_size(path("prog.txt")), 36u);
    EXPECT_EQ(form.log, (Log{ "enable Button3 off" }));
    EXPECT_EQ(names(), (std::vector<std::string>{ "prog.txt" }));
}

TEST_F(Saving, aChosenTxtNameGetsTxtAgainAndTheOtherFileIsNotAsked)
{
    writeText(path("prog.txt"), "old");
    fill({ "M30" });
    dialogs.saveAnswers.push_back(path("prog.txt"));
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(dialogs.log, (Log{ saveLine + path("prog.txt") })); // no overwrite prompt
    EXPECT_EQ(fileText(path("prog.txt")), "old");
    EXPECT_EQ(fileText(path("prog.txt.txt")), "M30\r\n");
}

TEST_F(Saving, overwritePromptNoKeepsFileAndButton)
{
    writeText(path("prog.txt"), "old");
    fill({ "M30" });
    dialogs.saveAnswers.push_back(path("prog"));
    dialogs.warningAnswers.push_back(false);
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(dialogs.log,
            (Log{ saveLine + path("prog"),
                    "warning \"The file " + path("prog.txt")
                            + " already exists. Overwite?\" -> no" }));
    EXPECT_EQ(fileText(path("prog.txt")), "old");
    EXPECT_TRUE(form.log.empty());
    EXPECT_TRUE(form.enabled(Button::Button3));
}

TEST_F(Saving, overwritePromptYesReplacesTheFile)
{
    writeText(path("prog.txt"), "a much longer old content than the new one");
    ::chmod(path("prog.txt").c_str(), 0640);
    fill({ "M5", "M30" });
    dialogs.saveAnswers.push_back(path("prog"));
    dialogs.warningAnswers.push_back(true);
    core::saveProgram(form, dialogs, ListBox::ListBox1, true);

    EXPECT_EQ(fileText(path("prog.txt")), "M5\r\nM30\r\n");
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
    EXPECT_EQ(fileText(path("raster.txt")), "M30\r\n");
    EXPECT_TRUE(form.log.empty());
}

TEST_F(Saving, anEmptyListGivesAnEmptyFile)
{
    writeText(path("empty.txt"), "old");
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

// A folder, a FIFO, a device or a socket at the name gets no overwrite question and a clear
// error; nothing is opened, so a FIFO without a reader cannot hold the save (run in a child
// with a timeout for that reason), and nothing is created beside it.
TEST_F(Saving, whatIsNoRegularFileIsRefusedWithoutTheQuestion)
{
    std::filesystem::create_directory(path("folder.txt"));
    ASSERT_EQ(::mkfifo(path("fifo.txt").c_str(), 0666), 0);
    std::filesystem::create_symlink("/dev/full", path("device.txt"));
    std::filesystem::create_symlink("fifo.txt", path("link.txt"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.txt");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    const std::vector<std::string> before = names();

    const struct
    {
        const char *name;
        const char *kind;
    } cases[] = {
        { "folder", "ez egy mappa" },
        { "fifo", "ez egy nevesített cső (FIFO)" },
        { "device", "ez egy eszközfájl" },
        { "link", "ez egy nevesített cső (FIFO)" },
        { "socket", "ez egy socket" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path(std::string(c.name) + ".txt");
        const std::string message =
                "Nem írható: " + target + ": " + c.kind + ", nem közönséges fájl.";
        EXPECT_EQ(
                inChild([&] { core::writeListing(target, listingOf({ "M30" })); }, false), message);

        const std::string command = inChild(
                [&] {
                    fill({ "M30" });
                    dialogs.saveAnswers.push_back(path(c.name));
                    dialogs.warningAnswers.push_back(true);
                    try {
                        core::saveProgram(form, dialogs, ListBox::ListBox1, true);
                    } catch (...) {
                        // Only what was asked and done counts here.
                        if (dialogs.log == Log{ saveLine + path(c.name) } && form.log.empty())
                            throw;
                        throw core::InOutError("asked or changed more");
                    }
                },
                false);
        EXPECT_EQ(command, message);
    }
    for (const char *device : { "/dev/null", "/dev/full" })
        EXPECT_EQ(inChild([&] { core::writeListing(device, listingOf({ "M30" })); }, false),
                "Nem írható: " + std::string(device) + ": ez egy eszközfájl, nem közönséges fájl.");
    EXPECT_EQ(names(), before);
    ::close(listening);
}

TEST_F(Saving, failuresLeaveTheOldFileAndNoTemporaryFile)
{
    std::filesystem::create_directory(path("locked"));
    ::chmod(path("locked").c_str(), 0555);
    writeText(path("readonly.txt"), "old");
    ::chmod(path("readonly.txt").c_str(), 0444);
    ::chown(path("readonly.txt").c_str(), nobody, nobody);
    writeText(path("big.txt"), "old");
    ::chmod(path("big.txt").c_str(), 0666);
    ::chown(path("big.txt").c_str(), nobody, nobody);
    ::chmod(folder.path().c_str(), 0777);

    const core::Listing small = listingOf({ "G90 G80 G40 M3", "M30" });
    core::Listing large;
    for (int i = 0; i < 100000; ++i)
        large.append("G01 Z-.151 X12.5 Y40");

    const struct
    {
        const char *name;
        std::string target;
        const core::Listing &lines;
        bool unprivileged;
        std::function<void()> setUp;
        std::string message;
    } cases[] = {
        { "unwritable folder, new file", path("locked/new.txt"), small, true, {},
                "Nem írható: " + path("locked/new.txt") + ": Permission denied" },
        { "read-only file", path("readonly.txt"), small, true, {},
                "Nem írható: " + path("readonly.txt") + ": Permission denied" },
        { "missing folder", path("missing/x.txt"), small, false, {},
                "Nem írható: " + path("missing/x.txt") + ": No such file or directory" },
        // No more room part-way through the text: the file size limit stands in for a full
        // disk. SIGXFSZ keeps its default disposition, which would end the process.
        { "no room part-way", path("big.txt"), large, true,
                [] {
                    ::signal(SIGXFSZ, SIG_DFL);
                    const rlimit limit{ 100000, 100000 };
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                },
                "Nem írható: " + path("big.txt") + ": File too large" },
    };
    for (const Saver &saver : savers)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ", " + c.name);
            const std::string message = inChild(
                    [&] {
                        if (c.setUp)
                            c.setUp();
                        saver.save(c.target, c.lines);
                    },
                    c.unprivileged);
            if (message == "skip") {
                ADD_FAILURE() << "could not drop privileges";
                continue;
            }
            EXPECT_EQ(message, c.message);
        }
    EXPECT_EQ(fileText(path("readonly.txt")), "old");
    EXPECT_EQ(fileText(path("big.txt")), "old");
    EXPECT_TRUE(names("locked").empty());
    EXPECT_EQ(names(), (std::vector<std::string>{ "big.txt", "locked", "readonly.txt" }));
}

// The file-size limit only makes the write fail: the process lives on and the disposition of
// SIGXFSZ is what it was before the save.
TEST_F(Saving, aFileSizeLimitIsAnErrorAndTheSignalIsRestored)
{
    const std::string result = inChild(
            [&] {
                ::signal(SIGXFSZ, SIG_DFL);
                const rlimit limit{ 10, 10 };
                ::setrlimit(RLIMIT_FSIZE, &limit);
                try {
                    core::writeListing(path("limited.txt"), listingOf({ "G90 G80 G40 M3" }));
                } catch (const core::InOutError &error) {
                    struct sigaction now = {};
                    ::sigaction(SIGXFSZ, nullptr, &now);
                    throw core::InOutError(std::string(error.what())
                            + (now.sa_handler == SIG_DFL ? ", restored" : ", not restored"));
                }
            },
            false);
    EXPECT_EQ(result, "Nem írható: " + path("limited.txt") + ": File too large, restored");
    EXPECT_TRUE(names().empty());
}

// Where replacing the file would lose what belongs to it (a second name, its owner or group, or
// a folder where the user may not create the replacement), the file itself is emptied and
// written; elsewhere it is replaced by a complete new file. Owners and the folder's rights are
// real: the tests run as root and let a child act as the user nobody.
TEST_F(Saving, aReplacementKeepsWhatBelongsToTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set owners";
    constexpr uid_t stranger = 12345;
    ::chmod(folder.path().c_str(), 0777);
    std::filesystem::create_directory(path("shut"));

    const struct
    {
        const char *name;
        std::string target;
        bool unprivileged;
        uid_t owner;
        gid_t group;
        const char *otherName; // a hard link made before the save
        const char *folderMode; // the folder's mode during the save, octal
        bool sameFile; // rewritten in place, not replaced
    } cases[] = {
        { "own file", path("own.txt"), false, 0, 0, nullptr, nullptr, false },
        { "own file of nobody", path("nobodys.txt"), true, nobody, nobody, nullptr, nullptr,
                false },
        { "hard link", path("linked.txt"), false, 0, 0, "second-name.txt", nullptr, true },
        { "another user's file", path("strangers.txt"), false, stranger, stranger, nullptr, nullptr,
                true },
        { "a group nobody cannot give", path("group.txt"), true, nobody, stranger, nullptr, nullptr,
                true },
        { "folder without the right to create", path("shut/file.txt"), true, nobody, nobody,
                nullptr, "0555", true },
    };
    for (const Saver &saver : savers)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ", " + c.name);
            writeText(c.target, "a much longer old content than the new one");
            ASSERT_EQ(::chown(c.target.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(c.target.c_str(), 0664), 0);
            if (c.otherName)
                std::filesystem::create_hard_link(c.target, path(c.otherName));
            if (c.folderMode)
                ::chmod(folderOf(c.target).c_str(), std::stoi(c.folderMode, nullptr, 8));
            struct stat before;
            ASSERT_EQ(::stat(c.target.c_str(), &before), 0);

            EXPECT_EQ(inChild(
                              [&] {
                                  saver.save(c.target, listingOf({ "M5", "M30" }));
                              },
                              c.unprivileged),
                    "none");

            struct stat after;
            ASSERT_EQ(::stat(c.target.c_str(), &after), 0);
            EXPECT_EQ(fileText(c.target), "M5\r\nM30\r\n");
            EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
            EXPECT_EQ(after.st_uid, c.owner);
            EXPECT_EQ(after.st_gid, c.group);
            EXPECT_EQ(after.st_mode & 07777, 0664u);
            if (c.otherName) {
                EXPECT_EQ(after.st_nlink, 2u);
                EXPECT_EQ(fileText(path(c.otherName)), "M5\r\nM30\r\n");
                std::filesystem::remove(path(c.otherName));
            }
            if (c.folderMode)
                ::chmod(folderOf(c.target).c_str(), 0755);
        }
    EXPECT_EQ(names(),
            (std::vector<std::string>{ "group.txt", "linked.txt", "nobodys.txt", "own.txt", "shut",
                    "strangers.txt" }));
    EXPECT_EQ(names("shut"), (std::vector<std::string>{ "file.txt" }));
}

// Where a file cannot be written without a name (no /proc here, as on file systems without
// unnamed files), the new text has a hidden random name beside the target until it is
// complete, and that name is gone after a save that succeeds or fails. The child hides /proc
// in a mount namespace of its own, which needs root.
TEST_F(Saving, withoutUnnamedFilesTheHiddenNameIsRemovedAgain)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace";
    writeText(path("old.txt"), "old");
    writeText(path("linked.txt"), "old");
    std::filesystem::create_hard_link(path("linked.txt"), path("second-name.txt"));
    core::Listing large;
    for (int i = 0; i < 100000; ++i)
        large.append("G01 Z-.151 X12.5 Y40");
    const std::string result = inChild(
            [&] {
                // Private first, so that nothing mounted here reaches the rest of the system.
                if (::unshare(CLONE_NEWNS) != 0
                        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                        || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                    throw core::InOutError("no namespace");
                for (const Saver &saver : savers) {
                    saver.save(path("new.txt"), listingOf({ "M30" }));
                    saver.save(path("old.txt"), listingOf({ "M5", "M30" }));
                }
                // Rewritten in place, the program made while it is saved waits under a
                // hidden name of its own until it is complete.
                savers[1].save(path("linked.txt"), listingOf({ "M2" }));
                const rlimit limit{ 100000, 100000 };
                ::setrlimit(RLIMIT_FSIZE, &limit);
                try {
                    savers[1].save(path("old.txt"), large);
                } catch (const core::InOutError &) {
                }
                core::writeListing(path("old.txt"), large);
            },
            false);
    if (result == "no namespace")
        GTEST_SKIP() << "no mount namespace";
    EXPECT_EQ(result, "Nem írható: " + path("old.txt") + ": File too large");
    EXPECT_EQ(fileText(path("new.txt")), "M30\r\n");
    EXPECT_EQ(fileText(path("old.txt")), "M5\r\nM30\r\n");
    EXPECT_EQ(fileText(path("second-name.txt")), "M2\r\n");
    EXPECT_EQ(names(),
            (std::vector<std::string>{ "linked.txt", "new.txt", "old.txt", "second-name.txt" }));
}

// A rewrite that fails part-way leaves the file empty, never the beginning of a program.
TEST_F(Saving, aFailedRewriteLeavesTheFileEmpty)
{
    writeText(path("linked.txt"), "old");
    std::filesystem::create_hard_link(path("linked.txt"), path("second-name.txt"));
    core::Listing large;
    for (int i = 0; i < 100000; ++i)
        large.append("G01 Z-.151 X12.5 Y40");
    EXPECT_EQ(inChild(
                      [&] {
                          const rlimit limit{ 100000, 100000 };
                          ::setrlimit(RLIMIT_FSIZE, &limit);
                          core::writeListing(path("linked.txt"), large);
                      },
                      false),
            "Nem írható: " + path("linked.txt") + ": File too large (a fájl üresen maradt)");
    EXPECT_EQ(std::filesystem::file_size(path("linked.txt")), 0u);
    EXPECT_EQ(std::filesystem::file_size(path("second-name.txt")), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{ "linked.txt", "second-name.txt" }));
}

// The rule as a table.
TEST(SaveMethod, replacesOnlyWhereNothingOfTheFileIsLost)
{
    using core::SaveMethod;
    using core::SaveTarget;
    auto with = [](auto change) {
        SaveTarget target;
        target.exists = true;
        target.regularFile = true;
        change(target);
        return core::saveMethod(target);
    };
    EXPECT_EQ(core::saveMethod(SaveTarget{}), SaveMethod::Create);
    EXPECT_EQ(with([](SaveTarget &) {}), SaveMethod::Replace);
    EXPECT_EQ(with([](SaveTarget &t) { t.regularFile = false; }), SaveMethod::Refuse);
    EXPECT_EQ(with([](SaveTarget &t) { t.links = 2; }), SaveMethod::Rewrite);
    EXPECT_EQ(with([](SaveTarget &t) { t.ownedByCaller = false; }), SaveMethod::Rewrite);
    EXPECT_EQ(with([](SaveTarget &t) { t.folderTakesNewFiles = false; }), SaveMethod::Rewrite);
    EXPECT_EQ(with([](SaveTarget &t) { t.ownershipKeepable = false; }), SaveMethod::Rewrite);
    EXPECT_EQ(with([](SaveTarget &t) {
        t.regularFile = false;
        t.links = 2;
    }),
            SaveMethod::Refuse);
}

TEST_F(Saving, aLinkIsWrittenThrough)
{
    writeText(path("real.txt"), "old");
    std::filesystem::create_symlink("real.txt", path("link.txt"));
    core::writeListing(path("link.txt"), listingOf({ "M30" }));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.txt")));
    EXPECT_EQ(fileText(path("real.txt")), "M30\r\n");

    // A link to a file not there yet creates that file, through a chain of links.
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_symlink("sub/second-link.txt", path("first-link.txt"));
    std::filesystem::create_symlink("../new.txt", path("sub/second-link.txt"));
    core::writeListing(path("first-link.txt"), listingOf({ "M5" }));
    EXPECT_TRUE(std::filesystem::is_symlink(path("first-link.txt")));
    EXPECT_EQ(fileText(path("new.txt")), "M5\r\n");
    EXPECT_EQ(names(),
            (std::vector<std::string>{
                    "first-link.txt", "link.txt", "new.txt", "real.txt", "sub" }));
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
    for (const Saver &saver : savers) {
        SCOPED_TRACE(saver.name);
        saver.save(path("many.txt"), lines);
        EXPECT_TRUE(fileText(path("many.txt")) == expected);
        EXPECT_EQ(names(), (std::vector<std::string>{ "many.txt" }));
    }
}

} // namespace

// A save whose lines come from a producer that fails part-way (a program that changed between
// its reading and its writing) leaves no partial program, whichever way the file is written:
// a new file is never named, a replaced one stays as it was, a rewritten one is left empty.
TEST_F(Saving, aProducerThatFailsLeavesNoPartialProgram)
{
    const core::LineProducer failing = [](core::LineSink &sink) {
        for (int i = 0; i < 200000; ++i)
            sink.line("G01 Z-.151 X12.5 Y40"); // more than one block reaches the file
        throw core::InOutError("the program changed while it was saved");
    };
    EXPECT_THROW(core::writeProgramFile(path("new.nc"), failing, "\n"), core::InOutError);
    EXPECT_TRUE(names().empty());

    writeText(path("old.nc"), "old");
    EXPECT_THROW(core::writeProgramFile(path("old.nc"), failing, "\n"), core::InOutError);
    EXPECT_EQ(fileText(path("old.nc")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{ "old.nc" }));

    std::filesystem::create_hard_link(path("old.nc"), path("second-name.nc"));
    EXPECT_EQ(inChild([&] { core::writeProgramFile(path("old.nc"), failing, "\n"); }, false),
            "Nem írható: " + path("old.nc")
                    + ": the program changed while it was saved (a fájl üresen maradt)");
    EXPECT_EQ(std::filesystem::file_size(path("second-name.nc")), 0u);
}

// Made while it is saved, a program whose making fails part-way leaves every file as it was:
// a new file is never named, a replaced one stays, and one rewritten in place gets nothing
// until the program is complete.
TEST_F(Saving, aProgramMadeWhileItIsSavedThatFailsChangesNoFile)
{
    const core::LineProducer failing = [](core::LineSink &sink) {
        for (int i = 0; i < 200000; ++i)
            sink.line("G01 Z-.151 X12.5 Y40"); // more than one block reaches the file
        throw core::ConvertError("'x' is not a valid floating point value");
    };
    writeText(path("old.txt"), "old");
    writeText(path("linked.txt"), "old");
    std::filesystem::create_hard_link(path("linked.txt"), path("second-name.txt"));
    for (const char *name : { "new.txt", "old.txt", "linked.txt" }) {
        SCOPED_TRACE(name);
        EXPECT_THROW(core::streamProgramFile(path(name), failing, "\r\n"), core::ConvertError);
    }
    EXPECT_EQ(fileText(path("old.txt")), "old");
    EXPECT_EQ(fileText(path("linked.txt")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{ "linked.txt", "old.txt", "second-name.txt" }));
}

// Where the target cannot take the program, the program is made all the same, into nothing:
// its own error ends the save first, as when a program is made before it is saved, and only a
// program made whole meets the target's refusal.
TEST_F(Saving, aProgramMadeWhileItIsSavedFailsWithItsOwnErrorFirst)
{
    std::filesystem::create_directory(path("folder.txt"));
    const struct
    {
        const char *name;
        std::string target;
        std::string refusal;
    } cases[] = {
        { "missing folder", path("missing/x.txt"),
                "Nem írható: " + path("missing/x.txt") + ": No such file or directory" },
        { "a folder in its place", path("folder.txt"),
                "Nem írható: " + path("folder.txt") + ": ez egy mappa, nem közönséges fájl." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int lines = 0;
        const auto counting = [&lines](core::LineSink &sink) {
            sink.line("M30");
            ++lines;
        };
        try {
            core::streamProgramFile(c.target, counting, "\r\n");
            ADD_FAILURE() << "no refusal";
        } catch (const core::InOutError &error) {
            EXPECT_EQ(error.what(), c.refusal);
        }
        EXPECT_EQ(lines, 1);
        const auto failing = [](core::LineSink &) {
            throw core::ConvertError("'x' is not a valid integer value");
        };
        EXPECT_THROW(core::streamProgramFile(c.target, failing, "\r\n"), core::ConvertError);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{ "folder.txt" }));
}

TEST_F(Saving, aProducersLinesGetTheLineEndAsked)
{
    core::writeProgramFile(
            path("lf.nc"),
            [](core::LineSink &sink) {
                sink.line("G21");
                sink.line("");
                sink.line("M30");
            },
            "\n");
    EXPECT_EQ(fileText(path("lf.nc")), "G21\n\nM30\n");
}
