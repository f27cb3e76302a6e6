#include "listing.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace {

// Texts go into blocks of this size that are never moved, so appending never copies what is
// already stored; a longer line gets a block of its own.
constexpr std::size_t blockSize = std::size_t(1) << 20;

// The index grows by whole chunks of this many entries, each allocated once and never moved:
// growing it never copies the entries already there, and it never needs more than one chunk
// beyond what it holds.
constexpr std::size_t chunkEntries = std::size_t(1) << 16;

} // namespace

struct Listing::Entry
{
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;
};

struct Listing::Impl
{
    // Shared, so that a snapshot keeps the lines it reads.
    std::vector<std::shared_ptr<char[]>> blocks;
    std::vector<std::size_t> blockSizes;
    std::size_t used = 0; // bytes used in the last block
    std::vector<std::shared_ptr<Entry[]>> chunks;
    std::size_t count = 0;

    char *room(std::size_t length)
    {
        if (blocks.empty() || used + length > blockSizes.back()) {
            const std::size_t size = std::max(blockSize, length);
            // Room in both lists first, so that a failed allocation leaves them alike.
            blocks.reserve(blocks.size() + 1);
            blockSizes.reserve(blockSizes.size() + 1);
            blocks.push_back(std::make_shared_for_overwrite<char[]>(size));
            blockSizes.push_back(size);
            used = 0;
        }
        return blocks.back().get() + used;
    }

    Entry &nextEntry()
    {
        if (count == chunks.size() * chunkEntries)
            chunks.push_back(std::make_shared_for_overwrite<Entry[]>(chunkEntries));
        return chunks.back()[count % chunkEntries];
    }

    const Entry &entry(std::size_t index) const
    {
        return chunks[index / chunkEntries][index % chunkEntries];
    }
};

Listing::Listing() : m_impl(std::make_unique<Impl>()) { }

Listing::~Listing() = default;
Listing::Listing(Listing &&) noexcept = default;
Listing &Listing::operator=(Listing &&) noexcept = default;

void Listing::clear()
{
    // The old lines go first, so that their memory is free again before the new, empty
    // listing asks for any.
    m_impl.reset();
    m_impl = std::make_unique<Impl>();
}

void Listing::append(std::string_view line)
{
    Impl &impl = *m_impl;
    // Both allocations come before anything is stored: a failed one leaves the listing as it
    // was.
    Entry &entry = impl.nextEntry();
    char *target = impl.room(line.size());
    if (!line.empty())
        std::memcpy(target, line.data(), line.size());
    entry = { static_cast<std::uint32_t>(impl.blocks.size() - 1),
        static_cast<std::uint32_t>(impl.used), static_cast<std::uint32_t>(line.size()) };
    impl.used += line.size();
    ++impl.count;
}

std::size_t Listing::size() const
{
    return m_impl->count;
}

std::string_view Listing::at(std::size_t index) const
{
    const Entry &entry = m_impl->entry(index);
    return { m_impl->blocks[entry.block].get() + entry.offset, entry.length };
}

Listing::Snapshot::Snapshot() = default;
Listing::Snapshot::~Snapshot() = default;
Listing::Snapshot::Snapshot(Snapshot &&) noexcept = default;
Listing::Snapshot &Listing::Snapshot::operator=(Snapshot &&) noexcept = default;

std::string_view Listing::Snapshot::at(std::size_t index) const
{
    const Entry &entry = m_chunks[index / chunkEntries][index % chunkEntries];
    return { m_blocks[entry.block].get() + entry.offset, entry.length };
}

Listing::Snapshot Listing::snapshot() const
{
    Snapshot snapshot;
    snapshot.m_blocks.assign(m_impl->blocks.begin(), m_impl->blocks.end());
    snapshot.m_chunks.assign(m_impl->chunks.begin(), m_impl->chunks.end());
    snapshot.m_count = m_impl->count;
    return snapshot;
}

std::size_t Listing::memoryBytes() const
{
    std::size_t bytes = m_impl->chunks.size() * chunkEntries * sizeof(Entry);
    for (std::size_t size : m_impl->blockSizes)
        bytes += size;
    return bytes;
}

std::size_t Listing::bytesFor(std::size_t lines, std::size_t textBytes, std::size_t longestLine)
{
    const std::size_t chunks = (lines + chunkEntries - 1) / chunkEntries;
    // A block ends with unused room shorter than the line that opened the next one, and the
    // last block may be mostly empty. With lines much shorter than a block that room is at
    // most the longest line per block; otherwise it is at most all the text once more.
    std::size_t blockBytes = 0;
    if (longestLine <= blockSize / 2) {
        const std::size_t usable = blockSize - longestLine;
        blockBytes = std::max<std::size_t>(1, (textBytes + usable - 1) / usable) * blockSize;
    } else {
        blockBytes = 2 * textBytes + blockSize;
    }
    // The lists of chunks and blocks, grown by doubling, and the count each shared allocation
    // keeps beside it.
    const std::size_t pointer = sizeof(std::shared_ptr<char[]>);
    const std::size_t shared = 2 * sizeof(void *);
    const std::size_t lists = (2 * pointer + shared) * chunks
            + (2 * (pointer + sizeof(std::size_t)) + shared) * (blockBytes / blockSize);
    return chunks * chunkEntries * sizeof(Entry) + blockBytes + lists;
}

} // namespace core
