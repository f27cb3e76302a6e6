#pragma once

#include <string_view>
#include <utility>

namespace bmpraster {

// What the optimiser tells the lines of a program apart by: the prefixes are case-sensitive
// and count only at the first character.
enum class LineKind { Travel, Cut, Other };

constexpr LineKind lineKind(std::string_view line)
{
    if (line.starts_with("G00"))
        return LineKind::Travel;
    if (line.starts_with("G01"))
        return LineKind::Cut;
    return LineKind::Other;
}

// The optimiser's rule, line by line: a line beginning "G00" starts a travel run, which drops
// the lines after it up to the next line beginning "G01"; that one comes after the line before
// it. The run keeps its first line, which lifts the tool, and the last position before cutting
// resumes, to which the tool travels straight; when the run ends right after its first line,
// that line comes twice. Line is what the caller follows a line by: its text (the optimiser:
// a view into a listing that keeps it, or a copy of a line that passes by), or only its length
// (the memory estimate), so that all follow the one rule.
template <typename Line> class TravelRuns
{
public:
    // Takes the next line of the program, of the given kind, and gives whether the optimised
    // program gets it as it comes. A line that ends a run does not come so: endRun is handed
    // the line before it and the line itself, which the optimised program gets in that order.
    // The line may be anything a Line can be assigned from (a view of a line kept as a string).
    template <typename Text, typename EndRun>
    bool take(const Text &line, LineKind kind, EndRun &&endRun)
    {
        // Swapped, not copied, so that a line kept as a string of its own costs one copy.
        std::swap(m_previous, m_current);
        m_current = line;
        if (!m_inRun) {
            m_inRun = kind == LineKind::Travel;
            return true;
        }
        if (kind == LineKind::Cut) {
            endRun(m_previous, line);
            m_inRun = false;
        }
        return false;
    }

    // Whether the lines that follow are dropped until a cut ends the run.
    bool inRun() const { return m_inRun; }

private:
    bool m_inRun = false;
    Line m_previous{};
    Line m_current{};
};

} // namespace bmpraster
