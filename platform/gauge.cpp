#include "gauge.h"

#include <QPainter>

namespace platform {

Gauge::Gauge(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString Gauge::text() const
{
    return QString::number(percent()) + QLatin1Char('%');
}

bool Gauge::changed(int percentBefore)
{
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
    const int before = percent();
    m_state.step();
    return changed(before);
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
