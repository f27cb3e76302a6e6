#include "headless_form.h"

#include "core/work_area.h"
#include "forms/form_texts.h"

#include <utility>

namespace batch {

namespace {

int index(core::Field field)
{
    return static_cast<int>(field);
}

int index(core::ListBox listBox)
{
    return static_cast<int>(listBox);
}

} // namespace

// The initial texts are the windows' own (a header of plain texts, no toolkit behind it).
HeadlessForm::HeadlessForm()
    : m_texts{ forms::texts::initialWidth, forms::texts::initialHeight,
          forms::texts::initialCutDepth, forms::texts::initialTravelHeight,
          forms::texts::initialFeedRate, forms::texts::initialCutterDiameter, "" }
{
}

std::string HeadlessForm::text(core::Field field) const
{
    return m_texts[index(field)];
}

void HeadlessForm::setText(core::Field field, const std::string &text)
{
    m_texts[index(field)] = text;
}

void HeadlessForm::repaintNow(core::Field) { }

bool HeadlessForm::checked(core::Box box) const
{
    return m_boxes[static_cast<int>(box)];
}

void HeadlessForm::setEnabled(core::Button button, bool enabled)
{
    m_buttons[static_cast<int>(button)] = enabled;
}

void HeadlessForm::clear(core::ListBox listBox)
{
    m_listings[index(listBox)].clear();
}

void HeadlessForm::append(core::ListBox listBox, std::string_view line)
{
    m_listings[index(listBox)].append(line);
}

void HeadlessForm::refresh(core::ListBox) { }

const core::Listing &HeadlessForm::lines(core::ListBox listBox) const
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

void HeadlessForm::setChecked(core::Box box, bool on)
{
    m_boxes[static_cast<int>(box)] = on;
}

void HeadlessForm::leaveWidthField(const core::CoreState &state)
{
    core::recomputeHeight(*this, state);
}

bool HeadlessForm::enabled(core::Button button) const
{
    return m_buttons[static_cast<int>(button)];
}

core::Listing HeadlessForm::takeLines(core::ListBox listBox)
{
    core::Listing lines = std::move(m_listings[index(listBox)]);
    m_listings[index(listBox)] = core::Listing();
    return lines;
}

void HeadlessForm::gaugeChanged()
{
    if (m_observer)
        m_observer->gaugeChanged(m_gauge);
}

} // namespace batch
