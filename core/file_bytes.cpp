#include "file_bytes.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes)
{
    return readFileBytes(path, maxBytes, 0, {});
}

OpenedFile::OpenedFile(const std::string &path, std::uint64_t maxBytes)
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
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        throw ReadError("cannot open the file");
    struct stat status = {};
    const int flags = ::fstat(m_fd, &status) == 0 ? ::fcntl(m_fd, F_GETFL) : -1;
    const char *refusal = nullptr;
    if (flags < 0)
        refusal = "cannot read the file";
    else if (!S_ISREG(status.st_mode))
        refusal = "not a regular file";
    else if (::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refusal = "cannot read the file";
    else if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        refusal = "file too large for an image";
    if (refusal) {
        ::close(m_fd);
        throw ReadError(refusal);
    }
    m_size = static_cast<std::uint64_t>(status.st_size);
}

OpenedFile::~OpenedFile()
{
    ::close(m_fd);
}

void OpenedFile::read(std::uint8_t *data, std::size_t size)
{
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::read(m_fd, data + have, size - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError("cannot read the file");
        }
        if (got == 0)
            throw ReadError("the file became shorter while it was read");
        have += static_cast<std::size_t>(got);
    }
    m_position += size;
}

void OpenedFile::skipTo(std::uint64_t offset)
{
    if (offset == m_position)
        return;
    if (offset < m_position || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        throw ReadError("cannot read the file");
    m_position = offset;
}

std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes,
        std::size_t headBytes, const HeadCheck &checkHead)
{
    OpenedFile file(path, maxBytes);
    const std::uint64_t size = file.size();

    // The head first, into a buffer of its own, so that a refused header allocates nothing
    // of the file's size.
    std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, size)));
    file.read(head.data(), head.size());
    if (checkHead)
        checkHead(head, size);

    if (head.size() == size)
        return head;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t headSize = head.size();
    std::copy(head.begin(), head.end(), bytes.begin());
    head = {};
    file.read(bytes.data() + headSize, bytes.size() - headSize);
    return bytes;
}

} // namespace core
