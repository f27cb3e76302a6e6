#include "headless_form.h"

#include "fields.h"
#include "work_area.h"

#include <utility>

namespace core {

namespace {

int index(Field field)
{
    return static_cast<int>(field);
}

int index(ListBox listBox)
{
    return static_cast<int>(listBox);
}

} // namespace

HeadlessForm::HeadlessForm()
{
    for (const FieldRow &row : fieldRows)
        m_texts[static_cast<std::size_t>(row.field)] = row.initialText;
}

std::string HeadlessForm::text(Field field) const
{
    return m_texts[index(field)];
}

void HeadlessForm::setText(Field field, const std::string &text)
{
    m_texts[index(field)] = text;
}

void HeadlessForm::repaintNow(Field) { }

bool HeadlessForm::checked(Box box) const
{
    return m_boxes[static_cast<int>(box)];
}

void HeadlessForm::setEnabled(Button button, bool enabled)
{
    m_buttons[static_cast<int>(button)] = enabled;
}

void HeadlessForm::clear(ListBox listBox)
{
    m_listings[index(listBox)].clear();
}

void HeadlessForm::append(ListBox listBox, std::string_view line)
{
    if (LineSink *stream = m_streams[index(listBox)])
        stream->line(line);
    else
        m_listings[index(listBox)].append(line);
}

void HeadlessForm::refresh(ListBox) { }

const Listing &HeadlessForm::lines(ListBox listBox) const
{
    return m_listings[index(listBox)];
}

void HeadlessForm::setGaugeProgress(std::int64_t progress)
{
    m_gauge.setProgress(progress);
    gaugeChanged();
}

void HeadlessForm::setGaugeMaximum(std::int64_t maximum)
{
    m_gauge.setMaximum(maximum);
    gaugeChanged();
}

void HeadlessForm::stepGauge()
{
    m_gauge.step();
    gaugeChanged();
}

void HeadlessForm::setChecked(Box box, bool on)
{
    m_boxes[static_cast<int>(box)] = on;
}

void HeadlessForm::leaveWidthField(const CoreState &state)
{
    recomputeHeight(*this, state);
}

bool HeadlessForm::keepsLines(ListBox listBox) const
{
    return m_streams[index(listBox)] == nullptr;
}

void HeadlessForm::streamInto(ListBox listBox, LineSink *sink)
{
    m_listings[index(listBox)].clear();
    m_streams[index(listBox)] = sink;
}

bool HeadlessForm::enabled(Button button) const
{
    return m_buttons[static_cast<int>(button)];
}

Listing HeadlessForm::takeLines(ListBox listBox)
{
    Listing lines = std::move(m_listings[index(listBox)]);
    m_listings[index(listBox)] = Listing();
    return lines;
}

void HeadlessForm::gaugeChanged()
{
    if (m_observer)
        m_observer->gaugeChanged(m_gauge);
}

} // namespace core
