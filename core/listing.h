#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace core {

// The lines of a program listing, stored compactly: the texts in large shared blocks and one
// small index entry per line, so millions of lines stay cheap to append and to read back.
class Listing
{
public:
    Listing();
    ~Listing();
    Listing(Listing &&) noexcept;
    Listing &operator=(Listing &&) noexcept;

    void clear();
    void append(std::string_view line);
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The line at index (0-based, below size()); valid until the next clear().
    std::string_view at(std::size_t index) const;

    // The lines held now, to be read on another thread while the listing goes on: its appends
    // never touch what a snapshot reads, and a clear() leaves the snapshot's lines alive until
    // the snapshot goes. Takes a copy of the lists of blocks, never of the texts.
    class Snapshot;
    Snapshot snapshot() const;

    // Bytes held, for the benchmark's memory figures.
    std::size_t memoryBytes() const;
    // At most the bytes a listing of this many lines holds, whose texts add up to textBytes
    // and of which none is longer than longestLine: what a command must have room for before
    // it builds one.
    static std::size_t bytesFor(std::size_t lines, std::size_t textBytes, std::size_t longestLine);

private:
    struct Entry;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class Listing::Snapshot
{
public:
    Snapshot();
    ~Snapshot();
    Snapshot(Snapshot &&) noexcept;
    Snapshot &operator=(Snapshot &&) noexcept;

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::string_view at(std::size_t index) const;

private:
    friend class Listing;
    std::vector<std::shared_ptr<const char[]>> m_blocks;
    std::vector<std::shared_ptr<const Entry[]>> m_chunks;
    std::size_t m_count = 0;
};

} // namespace core
