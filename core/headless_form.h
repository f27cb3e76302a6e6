#pragma once

#include "core_state.h"
#include "form_port.h"
#include "gauge_state.h"
#include "line_stream.h"
#include "listing.h"

#include <array>
#include <cstdint>
#include <string>

namespace core {

// Told every time the gauge of a headless form changes.
class GaugeObserver
{
public:
    virtual ~GaugeObserver() = default;
    virtual void gaugeChanged(const GaugeState &gauge) = 0;
};

// A main window without widgets, for converting without one and for the tests: the fields
// start with the texts the windows start with, the check boxes unticked and the buttons
// enabled; the listings and the gauge hold real values, or a listing streams its lines into a
// sink (streamInto). Repaints do nothing.
class HeadlessForm : public FormPort
{
public:
    HeadlessForm();

    // From FormPort
    std::string text(Field field) const override;
    void setText(Field field, const std::string &text) override;
    void repaintNow(Field field) override;
    bool checked(Box box) const override;
    void setEnabled(Button button, bool enabled) override;
    void clear(ListBox listBox) override;
    void append(ListBox listBox, std::string_view line) override;
    void refresh(ListBox listBox) override;
    const Listing &lines(ListBox listBox) const override;
    bool keepsLines(ListBox listBox) const override;
    void setGaugeProgress(std::int64_t progress) override;
    void setGaugeMaximum(std::int64_t maximum) override;
    void stepGauge() override;

    // What a person does to the window: ticks a box, and leaves the width field, which
    // recomputes the height from the bitmap's proportions and shows the readout (Edit1Change).
    void setChecked(Box box, bool on);
    void leaveWidthField(const CoreState &state);

    bool enabled(Button button) const override;
    // The lines of a listing, taken out of the form, which is left empty.
    Listing takeLines(ListBox listBox);
    // From now on the lines appended to the listing go into sink as they come, and the listing
    // keeps none (null: it keeps them again). Clearing it takes nothing back from the sink: a
    // command clears a listing before its first line, or on its way to an error, which ends
    // what the sink was filled for. The sink must outlive the form's use of it.
    void streamInto(ListBox listBox, LineSink *sink);
    const GaugeState &gauge() const { return m_gauge; }
    // Null for none; the observer must outlive the form's use of it.
    void setGaugeObserver(GaugeObserver *observer) { m_observer = observer; }

private:
    void gaugeChanged();

    std::array<std::string, fieldCount> m_texts;
    std::array<bool, boxCount> m_boxes{};
    std::array<bool, 3> m_buttons{ true, true, true };
    std::array<Listing, 2> m_listings;
    std::array<LineSink *, 2> m_streams{};
    GaugeState m_gauge;
    GaugeObserver *m_observer = nullptr;
};

} // namespace core
