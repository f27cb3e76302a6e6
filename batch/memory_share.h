#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace batch {

// The memory a batch may use, shared among its conversions in their order: each starts once its
// need fits beside the needs of those running, so that the batch as a whole stays within what
// the system gave it when it began, however many threads it has. A conversion whose need is
// larger than all of it does not start, and the ones after it go on. Without a budget (the
// system tells none) every conversion starts at once.
class MemoryShare
{
public:
    explicit MemoryShare(std::optional<std::uint64_t> budget);

    // Waits for the turn of the conversion numbered turn (0, 1, ..., each taken once) and
    // until its need fits; then counts it as running and gives true. A need larger than the
    // budget gives false as soon as its turn comes. Either way the next turn may go.
    bool take(std::size_t turn, std::uint64_t bytes);
    // A conversion that take() let start has ended: its bytes are free again.
    void give(std::uint64_t bytes);

    const std::optional<std::uint64_t> &budget() const { return m_budget; }

private:
    const std::optional<std::uint64_t> m_budget;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_turn = 0;
    std::uint64_t m_taken = 0;
};

} // namespace batch
