#include "repaint_pacer.h"

#include <QCoreApplication>

#include <algorithm>

namespace platform {

void RepaintPacer::requestSlow(PacedTarget &target)
{
    if (!target.m_pending) {
        target.m_pending = true;
        m_pending.push_back(&target);
    }
    if (frameDue())
        flush();
}

bool RepaintPacer::frameDue()
{
    if (!m_sinceRepaint.isValid())
        return true;
    if (--m_requestsToCheck > 0)
        return false;
    const std::int64_t elapsed = m_sinceRepaint.nsecsElapsed();
    const std::int64_t sinceCheck = elapsed - m_lastCheck;
    m_lastCheck = elapsed;
    const std::int64_t checkInterval = m_minimumInterval / 10;
    if (sinceCheck < checkInterval / 2)
        m_requestsPerCheck = std::min<std::int64_t>(m_requestsPerCheck * 2, 1 << 16);
    else if (sinceCheck > checkInterval)
        m_requestsPerCheck = std::max<std::int64_t>(m_requestsPerCheck / 2, 1);
    m_requestsToCheck = m_requestsPerCheck;
    return elapsed >= m_intervalNanoseconds;
}

void RepaintPacer::flush()
{
    std::vector<PacedTarget *> targets;
    targets.swap(m_pending);
    for (PacedTarget *target : targets)
        target->m_pending = false;
    // Started before the repaints, so that a request made while they run waits for the next
    // frame instead of nesting a second pass.
    m_sinceRepaint.start();
    for (PacedTarget *target : targets)
        target->repaintPaced();
    // A window shown during the command (the preview) is drawn only once the window system
    // has exposed it; letting it deliver what it has, input excepted, keeps the command deaf
    // to the user as before while every window shows the work as it goes. Input stays queued
    // until the command has ended.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_intervalNanoseconds =
            std::max<std::int64_t>(m_minimumInterval, 10 * m_sinceRepaint.nsecsElapsed());
    m_sinceRepaint.start();
    m_lastCheck = 0;
}

void RepaintPacer::discard()
{
    for (PacedTarget *target : m_pending)
        target->m_pending = false;
    m_pending.clear();
}

} // namespace platform
