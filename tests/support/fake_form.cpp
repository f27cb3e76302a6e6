#include "fake_form.h"

namespace testing_support {

const char *name(core::Field field)
{
    static const char *const names[] = { "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
        "Edit7" };
    return names[static_cast<int>(field)];
}

const char *name(core::ListBox listBox)
{
    return listBox == core::ListBox::ListBox1 ? "ListBox1" : "ListBox2";
}

const char *name(core::Button button)
{
    static const char *const names[] = { "Button1", "Button2", "Button3" };
    return names[static_cast<int>(button)];
}

FakeForm::FakeForm() : m_texts{ "100", "100", "0.3", "2", "120", "1", "" } { }

std::string FakeForm::text(core::Field field) const
{
    return m_texts[index(field)];
}

void FakeForm::setText(core::Field field, const std::string &text)
{
    m_texts[index(field)] = text;
    if (recording)
        log.push_back(std::string("text ") + name(field) + " \"" + text + "\"");
}

void FakeForm::repaintNow(core::Field field)
{
    if (recording)
        log.push_back(std::string("repaint ") + name(field));
}

bool FakeForm::checked(core::Box box) const
{
    return m_boxes[static_cast<int>(box)];
}

void FakeForm::setEnabled(core::Button button, bool enabled)
{
    m_buttons[static_cast<int>(button)] = enabled;
    if (recording)
        log.push_back(std::string("enable ") + name(button) + (enabled ? " on" : " off"));
}

void FakeForm::clear(core::ListBox listBox)
{
    m_listings[static_cast<int>(listBox)].clear();
    if (recording)
        log.push_back(std::string("clear ") + name(listBox));
}

void FakeForm::append(core::ListBox listBox, std::string_view line)
{
    m_listings[static_cast<int>(listBox)].append(line);
    if (recording)
        log.push_back(std::string("append ") + name(listBox) + " \"" + std::string(line) + "\"");
}

void FakeForm::refresh(core::ListBox listBox)
{
    ++m_refreshes[static_cast<int>(listBox)];
    if (recording)
        log.push_back(std::string("refresh ") + name(listBox));
}

const core::Listing &FakeForm::lines(core::ListBox listBox) const
{
    return m_listings[static_cast<int>(listBox)];
}

void FakeForm::setGaugeProgress(std::int64_t progress)
{
    m_gauge.setProgress(progress);
    if (recording)
        log.push_back("gauge progress " + std::to_string(m_gauge.progress()));
}

void FakeForm::setGaugeMaximum(std::int64_t maximum)
{
    m_gauge.setMaximum(maximum);
    if (recording)
        log.push_back("gauge maximum " + std::to_string(m_gauge.maximum()));
}

void FakeForm::stepGauge()
{
    m_gauge.step();
    if (recording)
        log.push_back("gauge step " + std::to_string(m_gauge.progress()));
}

std::vector<std::string> FakeForm::items(core::ListBox listBox) const
{
    const core::Listing &listing = lines(listBox);
    std::vector<std::string> result;
    result.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i)
        result.emplace_back(listing.at(i));
    return result;
}

} // namespace testing_support
