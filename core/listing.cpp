#include "listing.h"

#include <algorithm>
#include <cstring>

namespace core {

namespace {

// Texts go into blocks of this size that are never moved, so appending never copies what is
// already stored; a longer line gets a block of its own.
constexpr std::size_t blockSize = std::size_t(1) << 20;

} // namespace

struct Listing::Impl
{
    struct Entry
    {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
    };

    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::size_t> blockSizes;
    std::size_t used = 0; // bytes used in the last block
    std::vector<Entry> entries;

    char *room(std::size_t length)
    {
        if (blocks.empty() || used + length > blockSizes.back()) {
            const std::size_t size = std::max(blockSize, length);
            blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            blockSizes.push_back(size);
            used = 0;
        }
        return blocks.back().get() + used;
    }
};

Listing::Listing()
    : m_impl(std::make_unique<Impl>())
{
}

Listing::~Listing() = default;
Listing::Listing(Listing &&) noexcept = default;
Listing &Listing::operator=(Listing &&) noexcept = default;

void Listing::clear()
{
    m_impl = std::make_unique<Impl>();
}

void Listing::append(std::string_view line)
{
    Impl &impl = *m_impl;
    char *target = impl.room(line.size());
    if (!line.empty())
        std::memcpy(target, line.data(), line.size());
    impl.entries.push_back({static_cast<std::uint32_t>(impl.blocks.size() - 1),
        static_cast<std::uint32_t>(impl.used), static_cast<std::uint32_t>(line.size())});
    impl.used += line.size();
}

std::size_t Listing::size() const
{
    return m_impl->entries.size();
}

std::string_view Listing::at(std::size_t index) const
{
    const Impl::Entry &entry = m_impl->entries[index];
    return {m_impl->blocks[entry.block].get() + entry.offset, entry.length};
}

std::size_t Listing::memoryBytes() const
{
    std::size_t bytes = m_impl->entries.capacity() * sizeof(Impl::Entry);
    for (std::size_t size : m_impl->blockSizes)
        bytes += size;
    return bytes;
}

} // namespace core
