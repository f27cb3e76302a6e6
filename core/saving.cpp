#include "saving.h"

#include "errors.h"
#include "texts.h"

#include <algorithm>
#include <cerrno>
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

// The file a symbolic link leads to is the one written, as writing through the link would.
std::string resolvedTarget(const std::string &path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char *real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string target(real);
    std::free(real);
    return target;
}

// A device or pipe cannot be replaced: it is written in place, as a plain text file output
// would, and a failure (a full device) is reported like any other.
void writeInPlace(const std::string &path, const std::string &target, const Listing &lines)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        cannotWrite(path, errno);
    int error = writeLines(fd, lines);
    const int closeError = closeFile(fd);
    if (error == 0)
        error = closeError;
    if (error != 0)
        cannotWrite(path, error);
}

// The temporary file beside the target; removed again unless it has been renamed into place.
class TemporaryFile
{
public:
    TemporaryFile(const std::string &folder, mode_t mode)
    {
        // A random name, made anew when one happens to exist already.
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = folder + "/.save-" + std::to_string(::getpid()) + "-"
                    + std::to_string(random()) + ".tmp";
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_error = errno;
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed && created())
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return m_fd; }
    int openError() const { return m_error; }
    const std::string &path() const { return m_path; }

    // 0 when closed cleanly, otherwise the error number.
    int close()
    {
        const int error = closeFile(m_fd);
        m_fd = -1;
        m_closed = true;
        return error;
    }
    void committed() { m_committed = true; }

private:
    bool created() const { return m_fd >= 0 || m_closed; }

    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_closed = false;
    bool m_committed = false;
};

} // namespace

void writeListing(const std::string &path, const Listing &lines)
{
    const std::string target = resolvedTarget(path);
    struct stat status;
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        cannotWrite(path, EISDIR);
    if (exists && !S_ISREG(status.st_mode)) {
        writeInPlace(path, target, lines);
        return;
    }
    // Renaming would replace a file that could not be opened for writing; it stays as it is.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        cannotWrite(path, errno);

    // A new file gets 0666 less the umask, which open applies; a replaced one keeps its owner
    // and permissions where the system allows it.
    TemporaryFile temporary(folderOf(target), exists ? 0600 : 0666);
    if (temporary.fd() < 0)
        cannotWrite(path, temporary.openError());
    if (exists) {
        if (::fchown(temporary.fd(), status.st_uid, status.st_gid) != 0) {
            // Another owner cannot be kept without privileges; the file is still written.
        }
        if (::fchmod(temporary.fd(), status.st_mode & 07777) != 0) {
            // Likewise: the permissions are kept only where the system lets us.
        }
    }

    int error = writeLines(temporary.fd(), lines);
    // On disk before it replaces the old file, so a crash leaves one or the other whole.
    if (error == 0 && ::fsync(temporary.fd()) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    const int closeError = temporary.close();
    if (error == 0)
        error = closeError;
    if (error == 0 && ::rename(temporary.path().c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        cannotWrite(path, error);
    temporary.committed();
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
