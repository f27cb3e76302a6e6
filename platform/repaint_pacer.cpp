#include "repaint_pacer.h"

#include <algorithm>
#include <chrono>

namespace platform {

RepaintPacer::RepaintPacer(std::int64_t minimumPeriodNanoseconds, Clock clock)
    : m_clock(std::move(clock)), m_minimumPeriod(minimumPeriodNanoseconds),
      m_period(minimumPeriodNanoseconds)
{
}

RepaintPacer::Clock RepaintPacer::steadyClock()
{
    return [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
    };
}

void RepaintPacer::requestSlow(PacedTarget &target)
{
    if (!target.m_pending) {
        target.m_pending = true;
        m_pending.push_back(&target);
    }
    // A request made while a frame paints or pumps waits for the next frame.
    if (!m_flushing && frameDue())
        flush();
}

bool RepaintPacer::frameDue()
{
    if (!m_framed)
        return true;
    if (--m_requestsToCheck > 0)
        return false;
    const std::int64_t now = m_clock();
    const std::int64_t sinceCheck = now - m_lastCheck;
    m_lastCheck = now;
    const std::int64_t checkInterval = m_minimumPeriod / 10;
    if (sinceCheck < checkInterval / 2)
        m_requestsPerCheck = std::min<std::int64_t>(m_requestsPerCheck * 2, 1 << 16);
    else if (sinceCheck > checkInterval)
        m_requestsPerCheck = std::max<std::int64_t>(m_requestsPerCheck / 2, 1);
    m_requestsToCheck = m_requestsPerCheck;
    return now - m_frameStart >= m_period;
}

void RepaintPacer::flush()
{
    if (m_flushing)
        return;
    m_flushing = true;
    std::vector<PacedTarget *> targets;
    targets.swap(m_pending);
    for (PacedTarget *target : targets)
        target->m_pending = false;
    m_frameStart = m_clock();
    m_framed = true;
    for (PacedTarget *target : targets)
        target->repaintPaced();
    if (m_pump)
        m_pump();
    const std::int64_t end = m_clock();
    const std::int64_t cost = end - m_frameStart;
    m_period = std::max(m_minimumPeriod, std::min(4 * cost, longestPeriodNanoseconds));
    m_lastCheck = end;
    m_requestsToCheck = std::min(m_requestsToCheck, m_requestsPerCheck);
    m_flushing = false;
}

void RepaintPacer::discard()
{
    for (PacedTarget *target : m_pending)
        target->m_pending = false;
    m_pending.clear();
}

} // namespace platform
