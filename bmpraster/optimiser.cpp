#include "optimiser.h"

#include <array>
#include <string_view>

namespace bmpraster {

namespace {

using core::ListBox;

// The optimised program closes with these instead of the program's own footer.
constexpr std::array<std::string_view, 3> tail = { "M5", "X0.0 Y0.0", "M30" };

} // namespace

// A travel run keeps its first line, which lifts the tool, and the line before the "G01" that
// ends it, the last position before cutting resumes: the tool travels there straight. When the
// run ends right after its first line, that line is written twice.
void optimise(core::FormPort &form)
{
    const core::Listing &program = form.lines(ListBox::ListBox1);
    bool skipping = false;
    std::string_view previous;
    std::string_view current;
    for (std::size_t i = 0; i < program.size(); ++i) {
        previous = current;
        current = program.at(i);
        if (!skipping)
            form.append(ListBox::ListBox2, current);
        // The prefixes are case-sensitive and count only at the first character.
        if (current.starts_with("G00"))
            skipping = true;
        if (current.starts_with("G01") && skipping) {
            form.append(ListBox::ListBox2, previous);
            form.append(ListBox::ListBox2, current);
            skipping = false;
        }
        form.stepGauge();
        form.refresh(ListBox::ListBox2);
    }
    for (std::string_view line : tail)
        form.append(ListBox::ListBox2, line);
    form.refresh(ListBox::ListBox2);
}

} // namespace bmpraster
