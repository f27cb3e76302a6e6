#pragma once

#include <QElapsedTimer>

#include <cstdint>
#include <vector>

namespace platform {

// Something on the screen that a command changes step by step and that is shown at the pace
// of the screen rather than after every step.
class PacedTarget
{
public:
    // Brings what the screen shows up to the target's present state, at once.
    virtual void repaintPaced() = 0;

protected:
    ~PacedTarget() = default;

private:
    friend class RepaintPacer;
    bool m_pending = false;
};

// Paces the repaints a command asks for while it holds the thread: a request repaints every
// changed target at once when the last repaint is at least one frame (16 ms unless the pacer
// is made with another interval) back, and
// otherwise only marks the target; flush() repaints what is still marked, so that after it the
// screen shows exactly what a repaint after every step would have left. A request that does
// not repaint costs a mark and, every so many requests, a clock read. When repainting itself
// grows slow (a listing of millions of lines lays itself out anew), the frames are spaced so
// that repainting takes at most about a tenth of the time.
class RepaintPacer
{
public:
    static constexpr std::int64_t frameNanoseconds = 16'000'000;

    explicit RepaintPacer(std::int64_t minimumIntervalNanoseconds = frameNanoseconds)
        : m_minimumInterval(minimumIntervalNanoseconds),
          m_intervalNanoseconds(minimumIntervalNanoseconds)
    {
    }

    void request(PacedTarget &target)
    {
        // The common case, a target already marked between two clock checks, stays inline.
        if (target.m_pending && m_requestsToCheck > 1) {
            --m_requestsToCheck;
            return;
        }
        requestSlow(target);
    }
    void flush();
    // Forgets the marks without repainting, for targets that are going away.
    void discard();

    bool hasPending() const { return !m_pending.empty(); }

private:
    // Requests come millions of times a second; the clock is read only every
    // m_requestsPerCheck-th of them, a number that follows the rate so that a check still
    // comes about every tenth of a frame.
    bool frameDue();
    void requestSlow(PacedTarget &target);

    std::vector<PacedTarget *> m_pending;
    std::int64_t m_requestsPerCheck = 1;
    std::int64_t m_requestsToCheck = 1;
    std::int64_t m_lastCheck = 0;
    QElapsedTimer m_sinceRepaint; // not started before the first repaint
    std::int64_t m_minimumInterval;
    std::int64_t m_intervalNanoseconds;
};

} // namespace platform
