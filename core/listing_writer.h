#pragma once

#include "line_stream.h"
#include "listing.h"

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace core {

// The system calls behind writing a program listing to a file: the lines with CR LF in large
// blocks, a new file that takes its name only once it is complete, and a file rewritten in
// place. Which of them a save uses is the save's rule (saving.h). Errors are error numbers
// where the caller decides what follows, InOutError ("Nem írható: PATH: ...") where nothing
// can.

// Lines and their line end to fd, gathered into large blocks so that millions of lines take a
// few hundred system calls. The first failed write is kept and ends the writing: later lines
// are dropped, and finish() gives its error number.
class BlockWriter final : public LineSink
{
public:
    BlockWriter(int fd, std::string_view lineEnd);
    void line(std::string_view text) override;
    // Bytes of their own, without a line end; dropped after a write that failed.
    void put(std::string_view data);
    // Writes what is gathered: 0 when every line was written, otherwise the error number
    // (ENOSPC for a write that took nothing).
    int finish();

private:
    int m_fd;
    std::string m_lineEnd;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    int m_error = 0;
};

// What a save writes: every line, into the sink it is given; it may be asked more than once.
// An error it raises ends the save, which then leaves no partial program.
using LineProducer = std::function<void(LineSink &)>;

// The lines produce gives, each with lineEnd, to fd through a BlockWriter. 0 when all was
// written, otherwise the error number.
int writeLines(int fd, const LineProducer &produce, std::string_view lineEnd);

// InOutError "Nem írható: PATH: REASON", with the system's text for the error number.
[[noreturn]] void cannotWrite(const std::string &path, int error);

// InOutError "Nem írható: PATH: ez egy mappa, nem közönséges fájl." (a named pipe, a device,
// a socket) for what stands at path with that mode.
[[noreturn]] void notARegularFile(const std::string &path, mode_t mode);

// The folder a file lies in, as a path that can be joined with "/name".
std::string folderOf(const std::string &path);

// What a symbolic link at path finally names, followed link by link, so that the file written
// is the one a text-file output through the link would write, also when it does not exist yet;
// path itself when it is no link. Raises cannotWrite for path when a link cannot be read or
// the links go round.
std::string resolvedTarget(const std::string &path);

// SIGXFSZ ignored while it lives: a write beyond the file-size limit then fails with EFBIG,
// reported like any other write error, instead of ending the process. Changes: the process's
// disposition of SIGXFSZ, restored at the end.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored();
    ~FileSizeSignalIgnored();
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_previous = {};
    bool m_installed = false;
};

// The file at target (which path names, for the messages) rewritten in place with what produce
// gives, each line followed by lineEnd: opened without blocking (a FIFO put there meanwhile is
// refused, not waited for), checked to be the regular file that was examined, emptied, written
// and synced. A failure, one of produce's own included, empties it again, so no partial
// program stays under its name; it raises InOutError, which says whether the file was left
// empty.
void rewriteInPlace(const std::string &path, const std::string &target, const struct stat &examined,
        const LineProducer &produce, std::string_view lineEnd);

// Removes every file that a NewFile of this process has under its hidden name at this moment,
// doing only what a signal handler may do: a process that a signal ends part-way through a save
// calls it on the way out, and leaves no hidden file behind.
void removeUnfinishedFiles() noexcept;

// The new text beside the target, not under the target's name until it is complete. Where the
// file system allows it the file has no name at all while it is written, so that even a
// process killed part-way leaves nothing behind; elsewhere it has a random hidden name,
// removed again on every failure, and by removeUnfinishedFiles.
class NewFile
{
public:
    // A new file in folder with the given permissions (less the umask); openError says why
    // there is none.
    NewFile(const std::string &folder, mode_t mode);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int openError() const { return m_error; }
    // The open file, for reading and writing, while it is not yet named; a file that is never
    // named is a scratch file, gone when the NewFile goes.
    int descriptor() const { return m_fd; }

    // The owner, group and permissions of the file it is to replace; false where the system
    // refuses one of them.
    bool takeOwnership(const struct stat &replaced);
    // Writes what produce gives, each line followed by lineEnd, and waits until it is on disk,
    // so that a crash after the file has taken its name leaves it whole; 0 or the error number.
    // An error produce raises passes on, and the file is never named.
    int write(const LineProducer &produce, std::string_view lineEnd);
    // Puts the complete file under target's name, replacing what is there (replaces: something
    // is expected there), and waits until the folder's entries are on disk, so that a crash
    // after the save keeps the file under its name; 0 or the error number.
    int name(const std::string &target, bool replaces);

private:
    int putInPlace(const std::string &target, bool replaces);
    int closeNow();
    int createNamed(mode_t mode);
    int linkToRandomName();
    void forgetName();

    std::string m_folder;
    std::string m_name; // the file's name while it is not yet in place
    int m_nameSlot = -1; // where removeUnfinishedFiles finds that name
    int m_fd = -1;
    int m_error = 0;
    bool m_unnamed = false;
};

} // namespace core
