#include "gauge.h"

#include <QPainter>

#include <limits>

namespace platform {

Gauge::Gauge(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_nextChange = progressOfNextPercent();
}

std::int64_t Gauge::progressOfNextPercent() const
{
    const std::int64_t maximum = m_state.maximum();
    const int shown = percent();
    if (maximum <= 0 || shown >= 100)
        return std::numeric_limits<std::int64_t>::max();
    // The least progress p with p * 100 / maximum above the percentage shown.
    __extension__ using Wide = __int128;
    const Wide next = (static_cast<Wide>(shown + 1) * maximum + 99) / 100;
    return static_cast<std::int64_t>(next);
}

QString Gauge::text() const
{
    return QString::number(percent()) + QLatin1Char('%');
}

bool Gauge::changed(int percentBefore)
{
    m_nextChange = progressOfNextPercent();
    if (percent() == percentBefore)
        return false;
    update();
    return true;
}

bool Gauge::setProgress(std::int64_t progress)
{
    const int before = percent();
    m_state.setProgress(progress);
    return changed(before);
}

bool Gauge::setMaximum(std::int64_t maximum)
{
    const int before = percent();
    m_state.setMaximum(maximum);
    return changed(before);
}

bool Gauge::step()
{
    // Called at every step of a generation: the percentage is worked out only when the
    // progress has reached the next whole percent.
    m_state.step();
    if (m_state.progress() < m_nextChange)
        return false;
    m_nextChange = progressOfNextPercent();
    update();
    return true;
}

void Gauge::setBarColour(const QColor &colour)
{
    m_barColour = colour;
    update();
}

QSize Gauge::sizeHint() const
{
    return { 100, 25 };
}

void Gauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inside = outer.adjusted(1, 1, -1, -1);
    const int barWidth = static_cast<int>(static_cast<long long>(inside.width()) * percent() / 100);
    const QRect bar(inside.left(), inside.top(), barWidth, inside.height());
    painter.fillRect(inside, Qt::white);
    painter.fillRect(bar, m_barColour);

    // The text is written in the bar's colour over the background and in white over the bar,
    // so that it stays readable wherever the bar ends.
    const QString label = text();
    painter.setClipRect(inside.adjusted(barWidth, 0, 0, 0));
    painter.setPen(m_barColour);
    painter.drawText(inside, Qt::AlignCenter, label);
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignCenter, label);
}

} // namespace platform
