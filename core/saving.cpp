#include "saving.h"

#include "errors.h"
#include "texts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

constexpr std::size_t bufferSize = std::size_t(1) << 20;

[[noreturn]] void cannotWrite(const std::string &path, int error)
{
    throw InOutError("Cannot write " + path + ": " + std::system_category().message(error));
}

// 0 when all bytes went out, otherwise the error number.
int writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Every line and its CR LF, gathered into large blocks so that millions of lines take a few
// hundred system calls. 0 when all was written, otherwise the error number.
int writeLines(int fd, const Listing &lines)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::size_t used = 0;
    auto put = [&](const char *data, std::size_t size) {
        while (size > 0) {
            if (used == bufferSize) {
                if (const int error = writeAll(fd, buffer.get(), used))
                    return error;
                used = 0;
            }
            const std::size_t part = std::min(size, bufferSize - used);
            std::memcpy(buffer.get() + used, data, part);
            used += part;
            data += part;
            size -= part;
        }
        return 0;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines.at(i);
        if (const int error = put(line.data(), line.size()))
            return error;
        if (const int error = put("\r\n", 2))
            return error;
    }
    return writeAll(fd, buffer.get(), used);
}

// 0 when the descriptor closed cleanly, otherwise the error number (a late write error of the
// file system shows here).
int closeFile(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

// 0 when the file's data has reached the disk, otherwise the error number; a file system that
// cannot sync counts as synced.
int syncFile(int fd)
{
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
        return errno;
    return 0;
}

// The folder a file lies in, as a path that can be joined with "/name".
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string joined(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// What a symbolic link at path finally names, followed link by link, so that the file written
// is the one a text-file output through the link would write, also when it does not exist yet.
std::string resolvedTarget(const std::string &path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0)
            cannotWrite(path, errno);
        link.resize(static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : joined(folderOf(current), link);
    }
    cannotWrite(path, ELOOP);
}

// What a thing that is not a regular file is called in the refusal to write over it.
const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

[[noreturn]] void notARegularFile(const std::string &path, mode_t mode)
{
    throw InOutError("Cannot write " + path + ": it is " + std::string(kindOf(mode))
            + ", not a regular file");
}

// SIGXFSZ ignored while it lives: a write beyond the file-size limit then fails with EFBIG,
// reported like any other write error, instead of ending the process. Changes: the process's
// disposition of SIGXFSZ, restored at the end.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_installed = ::sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (m_installed)
            ::sigaction(SIGXFSZ, &m_previous, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_previous = {};
    bool m_installed = false;
};

// The file rewritten in place: opened without blocking (a FIFO put there meanwhile is refused,
// not waited for), checked to be the regular file that was examined, emptied, written and
// synced. A failure empties it again, so no partial program stays under its name.
void rewriteInPlace(const std::string &path, const std::string &target, const struct stat &examined,
        const Listing &lines)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        cannotWrite(path, errno);
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        closeFile(fd);
        cannotWrite(path, error);
    }
    if (!S_ISREG(opened.st_mode)) {
        closeFile(fd);
        notARegularFile(path, opened.st_mode);
    }
    if (opened.st_dev != examined.st_dev || opened.st_ino != examined.st_ino) {
        closeFile(fd);
        throw InOutError("Cannot write " + path + ": the file was replaced while it was saved");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    int error = 0;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0 && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error == 0)
        error = writeLines(fd, lines);
    if (error == 0)
        error = syncFile(fd);
    bool leftEmpty = true;
    if (error != 0)
        leftEmpty = ::ftruncate(fd, 0) == 0;
    const int closeError = closeFile(fd);
    if (error == 0)
        error = closeError;
    if (error != 0)
        throw InOutError("Cannot write " + path + ": " + std::system_category().message(error)
                + (leftEmpty ? " (the file is left empty)" : " (the file is left incomplete)"));
}

// The new text beside the target, not under the target's name until it is complete. Where the
// file system allows it the file has no name at all while it is written, so that even a
// process killed part-way leaves nothing behind; elsewhere it has a random hidden name,
// removed again on every failure.
class NewFile
{
public:
    NewFile(const std::string &folder, mode_t mode) : m_folder(folder)
    {
        if (::access("/proc/self/fd", X_OK) == 0) {
            m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_unnamed = true;
                return;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                m_error = errno;
                return;
            }
        }
        m_fd = createNamed(mode);
        if (m_fd < 0)
            m_error = errno;
    }
    ~NewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.empty())
            ::unlink(m_name.c_str());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int fd() const { return m_fd; }
    int openError() const { return m_error; }

    // Puts the complete file under target's name, replacing what is there; 0 or the error
    // number.
    int name(const std::string &target, bool replaces)
    {
        if (m_unnamed && !replaces) {
            // A new file gets its name in one step, with no other name on the way; one that
            // has appeared meanwhile is replaced as the save was asked to.
            if (linkTo(target) == 0)
                return closeNow();
            if (errno != EEXIST)
                return errno;
        }
        if (m_unnamed) {
            if (const int error = linkToRandomName())
                return error;
        }
        if (const int error = closeNow())
            return error;
        if (::rename(m_name.c_str(), target.c_str()) != 0)
            return errno;
        m_name.clear();
        return 0;
    }

private:
    int closeNow()
    {
        const int error = closeFile(m_fd);
        m_fd = -1;
        return error;
    }

    int linkTo(const std::string &name) const
    {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    }

    std::string randomName(std::random_device &random) const
    {
        return joined(m_folder,
                ".save-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp");
    }

    // A random name, made anew when one happens to exist already.
    int createNamed(mode_t mode)
    {
        std::random_device random;
        int fd = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = randomName(random);
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                m_name = candidate;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        return fd;
    }

    int linkToRandomName()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = randomName(random);
            if (linkTo(candidate) == 0) {
                m_name = candidate;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    std::string m_folder;
    std::string m_name; // the file's name while it is not yet in place
    int m_fd = -1;
    int m_error = 0;
    bool m_unnamed = false;
};

// 0 once the folder's entries have reached the disk, so that a crash after the save keeps the
// file under its name; a folder that cannot be opened for this is left to the system.
int syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int error = syncFile(fd);
    ::close(fd);
    return error;
}

} // namespace

SaveMethod saveMethod(const SaveTarget &target)
{
    if (!target.exists)
        return SaveMethod::Create;
    if (!target.regularFile)
        return SaveMethod::Refuse;
    if (target.links == 1 && target.ownedByCaller && target.folderTakesNewFiles
            && target.ownershipKeepable)
        return SaveMethod::Replace;
    return SaveMethod::Rewrite;
}

void writeListing(const std::string &path, const Listing &lines)
{
    const FileSizeSignalIgnored fileSizeSignalIgnored;
    const std::string target = resolvedTarget(path);
    const std::string folder = folderOf(target);

    struct stat status = {};
    SaveTarget facts;
    if (::stat(target.c_str(), &status) == 0) {
        facts.exists = true;
        facts.regularFile = S_ISREG(status.st_mode);
        facts.links = status.st_nlink;
        facts.ownedByCaller = status.st_uid == ::geteuid();
    } else if (errno != ENOENT) {
        cannotWrite(path, errno);
    }
    if (saveMethod(facts) == SaveMethod::Refuse)
        notARegularFile(path, status.st_mode);
    // A file that a text-file output could not open for writing stays as it is.
    if (facts.exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        cannotWrite(path, errno);

    if (saveMethod(facts) == SaveMethod::Rewrite) {
        rewriteInPlace(path, target, status, lines);
        return;
    }

    // A new file gets 0666 less the umask, which open applies; a replacing one gets the
    // owner, group and permissions of the file it replaces, or the file is rewritten instead.
    NewFile file(folder, facts.exists ? 0600 : 0666);
    if (file.fd() < 0) {
        const int error = file.openError();
        facts.folderTakesNewFiles = error != EACCES && error != EPERM;
        if (saveMethod(facts) == SaveMethod::Rewrite) {
            rewriteInPlace(path, target, status, lines);
            return;
        }
        cannotWrite(path, error);
    }
    if (facts.exists) {
        facts.ownershipKeepable = ::fchown(file.fd(), status.st_uid, status.st_gid) == 0
                && ::fchmod(file.fd(), status.st_mode & 07777) == 0;
        if (saveMethod(facts) == SaveMethod::Rewrite) {
            rewriteInPlace(path, target, status, lines);
            return;
        }
    }

    int error = writeLines(file.fd(), lines);
    // On disk before it takes the name, so a crash leaves the old file or the new one whole.
    if (error == 0)
        error = syncFile(file.fd());
    if (error == 0)
        error = file.name(target, facts.exists);
    if (error == 0)
        error = syncFolder(folder);
    if (error != 0)
        cannotWrite(path, error);
}

void saveProgram(FormPort &form, Dialogs &dialogs, ListBox listBox, bool disablesSaveButton)
{
    const std::optional<std::string> chosen =
            dialogs.saveFile(texts::textFilter, texts::initialFolder);
    if (!chosen)
        return;

    // Always appended, whatever the chosen name ends with: prog.txt is saved as prog.txt.txt.
    const std::string name = *chosen + texts::savedSuffix;
    struct stat status;
    if (::stat(name.c_str(), &status) == 0) {
        // Only a file can be overwritten; for anything else the question would lead nowhere.
        if (!S_ISREG(status.st_mode))
            notARegularFile(name, status.st_mode);
        const std::string prompt = texts::overwritePromptStart + *chosen + texts::savedSuffix
                + texts::overwritePromptEnd;
        if (!dialogs.warningYesNo(prompt))
            return;
    }

    writeListing(name, form.lines(listBox));
    if (disablesSaveButton)
        form.setEnabled(Button::Button3, false);
}

} // namespace core
