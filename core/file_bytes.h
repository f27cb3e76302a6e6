#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace core {

// The whole content of the regular file at path (UTF-8), read in one pass of exactly its size.
// Raises ReadError at once for anything else (a folder, a FIFO, a device, a socket), which is
// never opened, so nothing blocks and no device sees an open; and for a file larger than
// maxBytes, before anything is allocated. Memory: the returned bytes and nothing more.
std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes);

// A regular file opened for reading as readFileBytes opens it, read from its start in parts:
// for a reader that needs only a part of the file at a time. Raises what readFileBytes raises
// for a file it does not open.
class OpenedFile
{
public:
    OpenedFile(const std::string &path, std::uint64_t maxBytes);
    ~OpenedFile();
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    // The size the file had when it was opened.
    std::uint64_t size() const { return m_size; }
    // Where the reading stands, from the start.
    std::uint64_t position() const { return m_position; }
    // Fills size bytes at data from where the reading stands; ReadError when the file cannot
    // be read or ends first ("the file became shorter while it was read").
    void read(std::uint8_t *data, std::size_t size);
    // Goes on reading at offset, at or after where the reading stands.
    void skipTo(std::uint64_t offset);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

// Looks at the first bytes of a file, knowing its whole size, and raises ReadError to refuse
// the file before the rest is read.
using HeadCheck = std::function<void(std::span<const std::uint8_t> head, std::uint64_t fileSize)>;

// As above, but the first headBytes bytes (the whole file when it is shorter) are read and
// handed to checkHead before the buffer for the whole file is allocated and the rest is read:
// a header that claims more than the file holds costs no more than the header. Still one pass:
// every byte is read once.
std::vector<std::uint8_t> readFileBytes(const std::string &path, std::uint64_t maxBytes,
        std::size_t headBytes, const HeadCheck &checkHead);

} // namespace core
