#include "file_bytes.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Closes the descriptor whichever way the read ends.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Fills size bytes at data from the descriptor's current position.
void readExactly(int fd, std::uint8_t *data, std::size_t size)
{
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::read(fd, data + have, size - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError("cannot read the file");
        }
        if (got == 0)
            throw ReadError("the file became shorter while it was read");
        have += static_cast<std::size_t>(got);
    }
}

} // namespace

std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes)
{
    return readFileBytes(path, maxBytes, 0, {});
}

std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes,
        std::size_t headBytes, const HeadCheck &checkHead)
{
    // Asked first by name, so that a FIFO, a device or a folder is never opened: opening a
    // device can have effects of its own, and reading a FIFO or /dev/zero never ends.
    struct stat named = {};
    if (::stat(path.c_str(), &named) != 0)
        throw ReadError("cannot open the file");
    if (!S_ISREG(named.st_mode))
        throw ReadError("not a regular file");

    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the open;
    // the check of what was opened then refuses it before any read could wait.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        throw ReadError("cannot open the file");
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        throw ReadError("cannot read the file");
    if (!S_ISREG(status.st_mode))
        throw ReadError("not a regular file");
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw ReadError("cannot read the file");

    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes)
        throw ReadError("file too large for an image");

    // The head first, into a buffer of its own, so that a refused header allocates nothing
    // of the file's size.
    std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, size)));
    readExactly(file.get(), head.data(), head.size());
    if (checkHead)
        checkHead(head, size);

    if (head.size() == size)
        return head;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t headSize = head.size();
    std::copy(head.begin(), head.end(), bytes.begin());
    head = {};
    readExactly(file.get(), bytes.data() + headSize, bytes.size() - headSize);
    return bytes;
}

} // namespace core
