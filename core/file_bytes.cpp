#include "file_bytes.h"

#include "errors.h"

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

} // namespace

std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes)
{
    // Non-blocking, so that opening a FIFO with no writer returns at once; the type check
    // below then refuses it before any read could wait.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        throw ReadError("cannot open the file");
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw ReadError("cannot read the file");
    if (!S_ISREG(status.st_mode))
        throw ReadError("not a regular file");
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes)
        throw ReadError("file too large for an image");

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError("cannot read the file");
        }
        if (got == 0)
            throw ReadError("the file became shorter while it was read");
        have += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace core
