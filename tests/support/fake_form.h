#pragma once

#include "core/form_port.h"
#include "core/gauge_state.h"
#include "core/listing.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A FormPort without widgets: fields start with the window's initial texts, listings and the
// gauge hold real values, and every call that changes something is written to a log when
// `recording` is on, one line per call, such as
//   append ListBox1 "G01 Z-0.3 X50 Y50"   refresh ListBox1   text Edit7 ""   repaint Edit7
//   enable Button2 off   gauge progress 0   gauge maximum 16   gauge step 3
class FakeForm : public core::FormPort
{
public:
    FakeForm();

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

    // Test set-up and inspection; these are not logged.
    void set(core::Field field, const std::string &text) { m_texts[index(field)] = text; }
    void tick(core::Box box, bool on) { m_boxes[static_cast<int>(box)] = on; }
    bool enabled(core::Button button) const override { return m_buttons[static_cast<int>(button)]; }
    void setButton(core::Button button, bool on) { m_buttons[static_cast<int>(button)] = on; }
    std::vector<std::string> items(core::ListBox listBox) const;
    const core::GaugeState &gauge() const { return m_gauge; }
    int refreshCount(core::ListBox listBox) const { return m_refreshes[static_cast<int>(listBox)]; }

    bool recording = true;
    std::vector<std::string> log;

private:
    static int index(core::Field field) { return static_cast<int>(field); }

    std::array<std::string, 7> m_texts;
    std::array<bool, 2> m_boxes{ false, false };
    std::array<bool, 3> m_buttons{ true, true, true };
    std::array<core::Listing, 2> m_listings;
    std::array<int, 2> m_refreshes{ 0, 0 };
    core::GaugeState m_gauge;
};

// Names as the designer gave them, for logs and messages.
const char *name(core::Field field);
const char *name(core::ListBox listBox);
const char *name(core::Button button);

} // namespace testing_support
