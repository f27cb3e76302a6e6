#include "gauge_state.h"

#include <algorithm>
#include <limits>

namespace core {

void GaugeState::setMaximum(std::int64_t maximum)
{
    m_maximum = std::max<std::int64_t>(maximum, 0);
    m_progress = std::min(m_progress, m_maximum);
}

void GaugeState::setProgress(std::int64_t progress)
{
    m_progress = std::clamp<std::int64_t>(progress, 0, m_maximum);
}

int GaugeState::percent() const
{
    if (m_maximum <= 0)
        return 0;
    // Asked at every step: 64 bits serve every progress up to 9 * 10^16, 128 bits the rest,
    // so that no maximum the gauge can hold overflows.
    if (m_progress <= std::numeric_limits<std::int64_t>::max() / 100)
        return static_cast<int>((m_progress * 100) / m_maximum);
    __extension__ using Wide = __int128;
    return static_cast<int>((static_cast<Wide>(m_progress) * 100) / m_maximum);
}

} // namespace core
