#pragma once

#include "listing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

// The fields as the windows name them: edit fields, and choice fields (ComboBox…) whose text is
// the chosen item's.
enum class Field {
    Edit1,
    Edit2,
    Edit3,
    Edit4,
    Edit5,
    Edit6,
    Edit7,
    Edit8,
    Edit9,
    Edit10,
    ComboBox1,
    ComboBox2
};
inline constexpr std::size_t fieldCount = 12; // fields.h has a row for each
enum class Box { CheckBox1, CheckBox2, CheckBox3 };
inline constexpr std::size_t boxCount = 3;
enum class ListBox { ListBox1, ListBox2 };
enum class Button { Button1, Button2, Button3 };

// What a command may touch on its main window: field texts read at the moment they are
// needed (a choice field's is the text of the chosen item), check boxes, buttons, the listings
// and the gauge. Texts are UTF-8.
class FormPort
{
public:
    virtual ~FormPort() = default;

    virtual std::string text(Field field) const = 0;
    virtual void setText(Field field, const std::string &text) = 0;
    // Shows the field's present text on the screen at once, without waiting for the loop.
    virtual void repaintNow(Field field) = 0;

    virtual bool checked(Box box) const = 0;
    virtual void setEnabled(Button button, bool enabled) = 0;
    virtual bool enabled(Button button) const = 0;

    virtual void clear(ListBox listBox) = 0;
    virtual void append(ListBox listBox, std::string_view line) = 0;
    // Repaints the list at once and makes its last line the selected, visible one.
    virtual void refresh(ListBox listBox) = 0;
    virtual const Listing &lines(ListBox listBox) const = 0;
    // Whether the listing keeps the lines appended to it. A form without a window may send a
    // listing's lines on as they come (to the file they are saved in) and keep none: lines()
    // then stays empty, and a command that would read the listing back has its work done on
    // the way, and needs no memory for the lines.
    virtual bool keepsLines(ListBox) const { return true; }

    virtual void setGaugeProgress(std::int64_t progress) = 0;
    virtual void setGaugeMaximum(std::int64_t maximum) = 0;
    // Progress + 1 (kept within the maximum), shown at once.
    virtual void stepGauge() = 0;

    // Runs work that touches neither the window nor anything it shows (a scan of the bitmap)
    // while the window goes on showing itself; returns once the work has ended, with its
    // error if it failed. Without a window the work simply runs.
    virtual void runAside(const std::function<void()> &work) { work(); }
};

} // namespace core
