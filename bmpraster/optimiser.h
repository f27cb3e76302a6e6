#pragma once

#include "travel_runs.h"

#include "core/form_port.h"
#include "core/line_stream.h"

#include <array>
#include <string>
#include <string_view>

namespace bmpraster {

// The optimised program closes with these in place of the program's own footer.
inline constexpr std::array<std::string_view, 3> optimisedTail = { "M5", "X0.0 Y0.0", "M30" };

// The optimiser over the program's lines one at a time, as they come: each line taken gives
// ListBox2 what the rule of travel runs (TravelRuns) makes of it, and one gauge step. Line is
// how it keeps the line before: a view where the program stays in its listing, a string of its
// own where the lines only pass by (a listing that streams to its file).
template <typename Line> class Optimiser
{
public:
    explicit Optimiser(core::FormPort &form) : m_form(form) { }

    void take(std::string_view line)
    {
        const auto endRun = [this](std::string_view before, std::string_view cut) {
            m_form.append(core::ListBox::ListBox2, before);
            m_form.append(core::ListBox::ListBox2, cut);
        };
        if (m_runs.take(line, lineKind(line), endRun))
            m_form.append(core::ListBox::ListBox2, line);
        m_form.stepGauge();
        m_form.refresh(core::ListBox::ListBox2);
    }

private:
    core::FormPort &m_form;
    TravelRuns<Line> m_runs;
};

// The program's lines as they pass by, on their way through the optimiser to ListBox2: what
// ListBox1 streams into where it keeps no lines.
class OptimisingStream final : public core::LineSink
{
public:
    explicit OptimisingStream(core::FormPort &form) : m_optimiser(form) { }
    void line(std::string_view text) override { m_optimiser.take(text); }

private:
    Optimiser<std::string> m_optimiser;
};

// Copies ListBox1 into ListBox2 by the rule of travel runs (Optimiser), then appends
// optimisedTail. One gauge step per line read. A ListBox1 that streams (does not keep its
// lines) has sent every line through an Optimiser of its own as it came: only the tail is
// left to append.
void optimise(core::FormPort &form);

} // namespace bmpraster
