#pragma once

#include <cstdint>
#include <functional>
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

// Paces the repaints a command asks for while it holds the thread. A request marks the target;
// when a frame is due the marked targets are repainted and the window system is served (the
// pump: exposures, the repaints Qt itself has queued). flush() makes a frame at once, so that
// after it the screen shows exactly what a repaint after every step would have left.
//
// Frames come one period apart, start to start: the minimum period (16 ms unless the pacer is
// made with another), or four times what the last frame cost when painting grows slow, so that
// painting takes at most about a quarter of the time; but never more than 100 ms apart, whatever
// a frame costs. A request that makes no frame costs a mark and, every so many requests, a
// clock read.
class RepaintPacer
{
public:
    static constexpr std::int64_t frameNanoseconds = 16'000'000;
    static constexpr std::int64_t longestPeriodNanoseconds = 100'000'000;

    // Nanoseconds from an arbitrary start, never going back.
    using Clock = std::function<std::int64_t()>;

    explicit RepaintPacer(
            std::int64_t minimumPeriodNanoseconds = frameNanoseconds, Clock clock = steadyClock());

    // What a frame does after the repaints; nothing unless set.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

    void request(PacedTarget &target)
    {
        // The common case, a target already marked between two clock checks, stays inline.
        if (target.m_pending && m_requestsToCheck > 1) {
            --m_requestsToCheck;
            return;
        }
        requestSlow(target);
    }
    // A frame now: the marked targets repainted, then the pump.
    void flush();
    // Forgets the marks without repainting, for targets that are going away.
    void discard();

    bool hasPending() const { return !m_pending.empty(); }
    // Start to start, the time the next frame waits for.
    std::int64_t periodNanoseconds() const { return m_period; }

    static Clock steadyClock();

private:
    // Requests come millions of times a second; the clock is read only every
    // m_requestsPerCheck-th of them, a number that follows the rate so that a check still
    // comes about every tenth of the minimum period.
    bool frameDue();
    void requestSlow(PacedTarget &target);

    std::vector<PacedTarget *> m_pending;
    std::function<void()> m_pump;
    Clock m_clock;
    std::int64_t m_requestsPerCheck = 1;
    std::int64_t m_requestsToCheck = 1;
    std::int64_t m_lastCheck = 0;
    std::int64_t m_frameStart = 0;
    bool m_framed = false; // a frame has been made
    bool m_flushing = false;
    std::int64_t m_minimumPeriod;
    std::int64_t m_period;
};

} // namespace platform
