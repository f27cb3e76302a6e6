#include "repaint_pacer.h"

#include <QCoreApplication>

#include <algorithm>

namespace platform {

void RepaintPacer::request(PacedTarget &target)
{
    if (!target.m_pending) {
        target.m_pending = true;
        m_pending.push_back(&target);
    }
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.nsecsElapsed() >= m_intervalNanoseconds)
        flush();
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
            std::max<std::int64_t>(m_minimumInterval, 3 * m_sinceRepaint.nsecsElapsed());
    m_sinceRepaint.start();
}

void RepaintPacer::discard()
{
    for (PacedTarget *target : m_pending)
        target->m_pending = false;
    m_pending.clear();
}

} // namespace platform
