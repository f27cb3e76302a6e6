#pragma once

#include "line_stream.h"
#include "listing_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace core {

// A program's lines kept on disk instead of in memory, while the program is made, so that it
// can be read once it is complete, and more than once: a save that may write nothing before
// the program is whole (to standard output, over a file rewritten in place), or that reads it
// twice (for a controller). It is a new file that is never named (NewFile): without a name at
// all where the file system allows it, else under a hidden one, removed when it goes and by
// removeUnfinishedFiles. Each line is kept after its length, so that every line comes back as
// it was written, whatever bytes it holds.
class ScratchProgram final : public LineSink, public LineSource
{
public:
    // In folder, or where that takes no new file, in the folder for temporary files ($TMPDIR,
    // else /tmp); without a folder, there. One that can be made nowhere drops every line, and
    // finish() says why.
    explicit ScratchProgram(const std::string &folder);
    ScratchProgram();
    ~ScratchProgram() override;
    ScratchProgram(const ScratchProgram &) = delete;
    ScratchProgram &operator=(const ScratchProgram &) = delete;

    // From LineSink: the next line. After the first write that fails, lines are dropped.
    void line(std::string_view text) override;
    // Writes what is gathered and ends the writing: 0, or the error number of the first
    // failure (the file could not be made, a write failed: ENOSPC for one that took nothing).
    int finish();

    // From LineSource: every line in order, once finish() has given 0. Raises InOutError
    // ("Cannot read the program kept on disk: REASON") when the file cannot be read back.
    void read(LineSink &sink) const override;

    // The bytes on disk once finish() has given 0, for the benchmark.
    std::uint64_t bytes() const { return m_written; }

private:
    std::unique_ptr<NewFile> m_file;
    std::unique_ptr<BlockWriter> m_writer; // none when no file could be made
    std::uint64_t m_written = 0; // the bytes given to the writer
    int m_error = 0;
};

} // namespace core
