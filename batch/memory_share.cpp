#include "memory_share.h"

namespace batch {

MemoryShare::MemoryShare(std::optional<std::uint64_t> budget) : m_budget(budget) { }

bool MemoryShare::take(std::size_t turn, std::uint64_t bytes)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_turn == turn; });
    const bool fits = !m_budget || bytes <= *m_budget;
    if (m_budget && fits) {
        // Nothing runs any more once the taken bytes are back to none, so a need within the
        // budget starts in the end.
        m_changed.wait(lock, [&] { return m_taken + bytes <= *m_budget; });
    }
    if (fits)
        m_taken += bytes;
    ++m_turn;
    lock.unlock();
    m_changed.notify_all();
    return fits;
}

void MemoryShare::give(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_taken -= bytes;
    }
    m_changed.notify_all();
}

} // namespace batch
