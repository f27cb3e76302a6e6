#pragma once

#include "core/core_state.h"
#include "core/form_port.h"
#include "core/gauge_state.h"
#include "core/listing.h"

#include <array>
#include <cstdint>
#include <string>

namespace batch {

// Told every time the gauge of a headless form changes.
class GaugeObserver
{
public:
    virtual ~GaugeObserver() = default;
    virtual void gaugeChanged(const core::GaugeState &gauge) = 0;
};

// A main window without widgets, for converting without one: the fields start with the texts
// the windows start with, the check boxes unticked and the buttons enabled; the listings and
// the gauge hold real values. Repaints do nothing.
class HeadlessForm final : public core::FormPort
{
public:
    HeadlessForm();

    // From FormPort
    std::string text(core::Field field) const override;
    void setText(core::Field field, const std::string &text) override;
    void repaintNow(core::Field field) override;
    bool checked(core::Box box) const override;
    void setEnabled(core::Button button, bool enabled) override;
    void clear(core::ListBox listBox) override;
    void append(core::ListBox listBox, std::string_view line) override;
    void refresh(core::ListBox listBox) override;
    const core::Listing &lines(core::ListBox listBox) const override;
    void setGaugeProgress(std::int64_t progress) override;
    void setGaugeMaximum(std::int64_t maximum) override;
    void stepGauge() override;

    // What a person does to the window: ticks a box, and leaves the width field, which
    // recomputes the height from the bitmap's proportions and shows the readout (Edit1Change).
    void setChecked(core::Box box, bool on);
    void leaveWidthField(const core::CoreState &state);

    bool enabled(core::Button button) const override;
    // The lines of a listing, taken out of the form, which is left empty.
    core::Listing takeLines(core::ListBox listBox);
    const core::GaugeState &gauge() const { return m_gauge; }
    // Null for none; the observer must outlive the form's use of it.
    void setGaugeObserver(GaugeObserver *observer) { m_observer = observer; }

private:
    void gaugeChanged();

    std::array<std::string, 7> m_texts;
    std::array<bool, 2> m_boxes{ false, false };
    std::array<bool, 3> m_buttons{ true, true, true };
    std::array<core::Listing, 2> m_listings;
    core::GaugeState m_gauge;
    GaugeObserver *m_observer = nullptr;
};

} // namespace batch
