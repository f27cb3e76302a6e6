#include "listing_writer.h"

#include "errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <random>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

constexpr std::size_t bufferSize = std::size_t(1) << 20;

// How every refusal to write a file begins, before its path and its reason.
constexpr const char *cannotWriteStart = "Nem írható: ";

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

// 0 once the folder's entries have reached the disk; a folder that cannot be opened for this
// is left to the system.
int syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int error = syncFile(fd);
    ::close(fd);
    return error;
}

std::string joined(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// What a thing that is not a regular file is called in the refusal to write over it.
const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "ez egy mappa, ";
    if (S_ISFIFO(mode))
        return "ez egy nevesített cső (FIFO), ";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "ez egy eszközfájl, ";
    if (S_ISSOCK(mode))
        return "ez egy socket, ";
    return "";
}

// A hidden name in folder that no other save of this process or another is likely to pick.
std::string randomName(const std::string &folder, std::random_device &random)
{
    return joined(folder,
            ".save-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp");
}

// The hidden names of the files being written, where a signal handler can read them: a name is
// written into a free slot before the file is given it, and the slot is let go once the file
// no longer has it. A slot's state counts up at each change, odd while it holds a name, so
// that a reader that sees the same odd state before and after copying the name has read it
// whole (a sequence lock, lock-free: nothing a signal handler may not touch).
struct NameSlot
{
    std::atomic<bool> taken{ false };
    std::atomic<std::uint64_t> state{ 0 };
    std::array<std::atomic<char>, PATH_MAX> name{};
};

// More than the saves that run at once in any batch; a save that finds none free goes on, its
// name then left to the usual cleanup alone.
constexpr std::size_t nameSlotCount = 512;
NameSlot nameSlots[nameSlotCount];

// The slot that now holds name, or -1.
int keepName(const std::string &name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (std::size_t i = 0; i < nameSlotCount; ++i) {
        NameSlot &slot = nameSlots[i];
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true))
            continue;
        // The name's bytes go after the state a reader last saw changed.
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t c = 0; c < name.size(); ++c)
            slot.name[c].store(name[c], std::memory_order_relaxed);
        slot.name[name.size()].store('\0', std::memory_order_relaxed);
        slot.state.fetch_add(1, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void letNameGo(int index)
{
    if (index < 0)
        return;
    NameSlot &slot = nameSlots[static_cast<std::size_t>(index)];
    slot.state.fetch_add(1);
    slot.taken.store(false, std::memory_order_release);
}

// Gives the open file fd the name too.
int linkTo(int fd, const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

} // namespace

BlockWriter::BlockWriter(int fd, std::string_view lineEnd)
    : m_fd(fd), m_lineEnd(lineEnd), m_buffer(std::make_unique_for_overwrite<char[]>(bufferSize))
{
}

void BlockWriter::line(std::string_view text)
{
    put(text);
    put(m_lineEnd);
}

void BlockWriter::put(std::string_view data)
{
    while (!data.empty() && m_error == 0) {
        if (m_used == bufferSize) {
            m_error = writeAll(m_fd, m_buffer.get(), m_used);
            m_used = 0;
        }
        const std::size_t part = std::min(data.size(), bufferSize - m_used);
        std::memcpy(m_buffer.get() + m_used, data.data(), part);
        m_used += part;
        data.remove_prefix(part);
    }
}

int BlockWriter::finish()
{
    if (m_error == 0)
        m_error = writeAll(m_fd, m_buffer.get(), m_used);
    m_used = 0;
    return m_error;
}

int writeLines(int fd, const LineProducer &produce, std::string_view lineEnd)
{
    BlockWriter writer(fd, lineEnd);
    produce(writer);
    return writer.finish();
}

void cannotWrite(const std::string &path, int error)
{
    throw InOutError(cannotWriteStart + path + ": " + std::system_category().message(error));
}

void notARegularFile(const std::string &path, mode_t mode)
{
    throw InOutError(cannotWriteStart + path + ": " + kindOf(mode) + "nem közönséges fájl.");
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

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

FileSizeSignalIgnored::FileSizeSignalIgnored()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    m_installed = ::sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
}

FileSizeSignalIgnored::~FileSizeSignalIgnored()
{
    if (m_installed)
        ::sigaction(SIGXFSZ, &m_previous, nullptr);
}

void rewriteInPlace(const std::string &path, const std::string &target, const struct stat &examined,
        const LineProducer &produce, std::string_view lineEnd)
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
        throw InOutError(cannotWriteStart + path + ": a fájlt mentés közben kicserélték.");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    int error = 0;
    std::string reason;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0 && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error == 0) {
        BlockWriter writer(fd, lineEnd);
        try {
            produce(writer);
            error = writer.finish();
        } catch (const std::exception &failure) {
            reason = failure.what();
        }
    }
    if (error == 0 && reason.empty())
        error = syncFile(fd);
    if (error != 0)
        reason = std::system_category().message(error);
    bool leftEmpty = true;
    if (!reason.empty())
        leftEmpty = ::ftruncate(fd, 0) == 0;
    const int closeError = closeFile(fd);
    if (reason.empty() && closeError != 0)
        reason = std::system_category().message(closeError);
    if (!reason.empty())
        throw InOutError(cannotWriteStart + path + ": " + reason
                + (leftEmpty ? " (a fájl üresen maradt)" : " (a fájl hiányos maradt)"));
}

NewFile::NewFile(const std::string &folder, mode_t mode) : m_folder(folder)
{
    if (::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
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

void removeUnfinishedFiles() noexcept
{
    for (NameSlot &slot : nameSlots) {
        const std::uint64_t before = slot.state.load(std::memory_order_acquire);
        if (before % 2 == 0)
            continue;
        char name[PATH_MAX];
        std::size_t length = 0;
        while (length + 1 < PATH_MAX
                && (name[length] = slot.name[length].load(std::memory_order_relaxed)) != '\0')
            ++length;
        name[length] = '\0';
        std::atomic_thread_fence(std::memory_order_acquire);
        // A name changed while it was copied is one whose file has just been named or removed.
        if (slot.state.load(std::memory_order_relaxed) == before)
            ::unlink(name);
    }
}

NewFile::~NewFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_name.empty())
        ::unlink(m_name.c_str());
    forgetName();
}

void NewFile::forgetName()
{
    letNameGo(m_nameSlot);
    m_nameSlot = -1;
    m_name.clear();
}

bool NewFile::takeOwnership(const struct stat &replaced)
{
    return ::fchown(m_fd, replaced.st_uid, replaced.st_gid) == 0
            && ::fchmod(m_fd, replaced.st_mode & 07777) == 0;
}

int NewFile::write(const LineProducer &produce, std::string_view lineEnd)
{
    if (const int error = writeLines(m_fd, produce, lineEnd))
        return error;
    return syncFile(m_fd);
}

int NewFile::name(const std::string &target, bool replaces)
{
    if (const int error = putInPlace(target, replaces))
        return error;
    return syncFolder(m_folder);
}

int NewFile::putInPlace(const std::string &target, bool replaces)
{
    if (m_unnamed && !replaces) {
        // A new file gets its name in one step, with no other name on the way; one that has
        // appeared meanwhile is replaced as the save was asked to.
        if (linkTo(m_fd, target) == 0)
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
    forgetName();
    return 0;
}

int NewFile::closeNow()
{
    const int error = closeFile(m_fd);
    m_fd = -1;
    return error;
}

// A random name, made anew when one happens to exist already.
int NewFile::createNamed(mode_t mode)
{
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = randomName(m_folder, random);
        // Kept before the file exists, so that no moment passes with a file under it unkept.
        const int slot = keepName(candidate);
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_name = candidate;
            m_nameSlot = slot;
            break;
        }
        const int error = errno;
        letNameGo(slot);
        errno = error;
        if (error != EEXIST)
            break;
    }
    return fd;
}

int NewFile::linkToRandomName()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = randomName(m_folder, random);
        const int slot = keepName(candidate);
        if (linkTo(m_fd, candidate) == 0) {
            m_name = candidate;
            m_nameSlot = slot;
            return 0;
        }
        const int error = errno;
        letNameGo(slot);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

} // namespace core
