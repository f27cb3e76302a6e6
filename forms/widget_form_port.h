#pragma once

#include "core/form_port.h"

namespace forms {

class MainForm;

// The commands' view of a main window: field texts, check boxes, buttons, listings and the gauge
// read and changed on the window's widgets, the repaints a command asks for paced through the
// window's pacer.
class WidgetFormPort final : public core::FormPort
{
public:
    explicit WidgetFormPort(MainForm &form) : m_form(form) { }

    // From FormPort
    std::string text(core::Field field) const override;
    void setText(core::Field field, const std::string &text) override;
    void repaintNow(core::Field field) override;
    bool checked(core::Box box) const override;
    void setEnabled(core::Button button, bool enabled) override;
    bool enabled(core::Button button) const override;
    void clear(core::ListBox listBox) override;
    void append(core::ListBox listBox, std::string_view line) override;
    void refresh(core::ListBox listBox) override;
    const core::Listing &lines(core::ListBox listBox) const override;
    void setGaugeProgress(std::int64_t progress) override;
    void setGaugeMaximum(std::int64_t maximum) override;
    void stepGauge() override;
    // The work runs on a thread of its own while the window goes on making frames.
    void runAside(const std::function<void()> &work) override;

private:
    MainForm &m_form;
};

} // namespace forms
