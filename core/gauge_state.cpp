#include "gauge_state.h"

#include <algorithm>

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
    // 128-bit so that no maximum the gauge can hold overflows the product.
    __extension__ using Wide = __int128;
    return static_cast<int>((static_cast<Wide>(m_progress) * 100) / m_maximum);
}

} // namespace core
