#pragma once

#include <cstdint>

namespace core {

// The value of a progress gauge: a maximum and a progress that is always kept within 0 and
// that maximum. A new gauge runs from 0 to 100.
class GaugeState
{
public:
    std::int64_t maximum() const { return m_maximum; }
    std::int64_t progress() const { return m_progress; }

    // Changes: a progress above the new maximum is lowered to it.
    void setMaximum(std::int64_t maximum);
    void setProgress(std::int64_t progress);
    void step() { setProgress(m_progress + 1); }

    // Whole percent done, 0 when the maximum is 0.
    int percent() const;

private:
    std::int64_t m_maximum = 100;
    std::int64_t m_progress = 0;
};

} // namespace core
