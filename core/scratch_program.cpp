#include "scratch_program.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

constexpr std::size_t bufferSize = std::size_t(1) << 20;

// A line's length before its bytes: seven bits a byte, the lowest first, the high bit set on
// every byte but the last. Most lines are shorter than 128 bytes and take one.
constexpr std::size_t longestLength = 10;

std::size_t lengthBytes(std::uint64_t length, char *out)
{
    std::size_t used = 0;
    while (length >= 0x80) {
        out[used++] = static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    out[used++] = static_cast<char>(length);
    return used;
}

std::string temporaryFolder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

[[noreturn]] void cannotReadBack(int error)
{
    throw InOutError(
            "Cannot read the program kept on disk: " + std::system_category().message(error));
}

} // namespace

ScratchProgram::ScratchProgram(const std::string &folder)
{
    // Only the owner may read what is kept of the program.
    if (!folder.empty())
        m_file = std::make_unique<NewFile>(folder, 0600);
    if (!m_file || !m_file->isOpen())
        m_file = std::make_unique<NewFile>(temporaryFolder(), 0600);
    if (m_file->isOpen())
        m_writer = std::make_unique<BlockWriter>(m_file->descriptor(), std::string_view());
    else
        m_error = m_file->openError();
}

ScratchProgram::ScratchProgram() : ScratchProgram(std::string()) { }

ScratchProgram::~ScratchProgram() = default;

void ScratchProgram::line(std::string_view text)
{
    if (!m_writer)
        return;
    char length[longestLength];
    const std::size_t used = lengthBytes(text.size(), length);
    m_writer->put(std::string_view(length, used));
    m_writer->put(text);
    m_written += used + text.size();
}

int ScratchProgram::finish()
{
    if (m_writer && m_error == 0)
        m_error = m_writer->finish();
    return m_error;
}

void ScratchProgram::read(LineSink &sink) const
{
    if (m_error != 0)
        cannotReadBack(m_error);
    const auto block = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::string line; // a line that an earlier block began
    std::uint64_t length = 0; // of the line being read
    std::uint64_t missing = 0; // of its bytes, still to come
    int shift = 0; // where the next byte of a length goes
    bool inLength = true; // a length is being read, not a line's bytes
    std::uint64_t offset = 0;
    while (offset < m_written) {
        const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, m_written - offset));
        const ssize_t got =
                ::pread(m_file->descriptor(), block.get(), wanted, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            cannotReadBack(errno);
        }
        if (got == 0)
            cannotReadBack(EIO);
        offset += static_cast<std::uint64_t>(got);
        const char *at = block.get();
        const char *const end = at + got;
        while (at < end) {
            if (inLength) {
                const auto byte = static_cast<unsigned char>(*at++);
                length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
                shift += 7;
                if ((byte & 0x80) != 0)
                    continue;
                inLength = false;
                missing = length;
                line.clear();
            }
            // A whole line in the block is handed on where it lies.
            const std::size_t here = static_cast<std::size_t>(
                    std::min<std::uint64_t>(missing, static_cast<std::uint64_t>(end - at)));
            if (line.empty() && here == missing) {
                sink.line(std::string_view(at, here));
            } else {
                line.append(at, here);
                if (here == missing)
                    sink.line(line);
            }
            at += here;
            missing -= here;
            if (missing == 0) {
                inLength = true;
                length = 0;
                shift = 0;
            }
        }
    }
    if (!inLength || shift != 0)
        cannotReadBack(EIO);
}

} // namespace core
