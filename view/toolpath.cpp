/*
 * Turns the text of a program into a list of move ends and running totals of length, time, depth
 * and extent. The text is split at its line ends and each line goes to addLine, which lets the
 * reader interpret it and then takes the resulting position, feed and pause from the reader. The
 * reader keeps its state between lines, so lines must be added in program order, each once. Points
 * and figures grow together: a line that moves adds one point and is counted once as a cut or a
 * travel.
 */
#include "toolpath.h"

#include "program_comments.h"

#include <algorithm>
#include <cmath>

namespace view {

void Toolpath::addLine(std::string_view line)
{
    ++m_figures.lines;
    // The comment block's lines are comments of their own, each a line.
    if (!m_namedCutter && !line.empty() && line.front() == '(')
        m_namedCutter = cutterOfComment(line);
    const ReadLine read = m_reader.read(line);
    // The line number was already raised, so later lines keep their true numbers. Past
    // keptUnreadable only the count grows, which bounds the memory.
    if (read.problem != ReadProblem::None) {
        ++m_figures.unreadableLines;
        if (m_unreadable.size() < keptUnreadable)
            m_unreadable.push_back({ m_figures.lines, std::string(textPrefix(line, keptBytes)),
                    line.size(), read.problem, read.detail });
        return;
    }
    if (m_reader.hasFeed()) {
        if (!m_figures.hasFeed) {
            m_figures.hasFeed = true;
            m_figures.firstFeed = m_reader.feed();
        } else if (m_reader.feed() != m_figures.firstFeed) {
            // Stays set once true: feeds of 100, 200 and 100 again still count as a change.
            m_figures.feedChanges = true;
        }
    }
    // A pause is machining time too: the spindle's spin-up of a controller's program.
    m_figures.minutes += m_reader.dwellSeconds() / 60;
    m_figures.dwellMinutes += m_reader.dwellSeconds() / 60;
    // Feed and pause are taken before this return, so a line that only sets F or only waits still
    // counts.
    if (!m_reader.moved())
        return;
    const GcodeReader::Position &to = m_reader.position();
    count(m_reader.previousPosition(), to, m_reader.moveKind());
    m_points.push_back({ static_cast<float>(to.x), static_cast<float>(to.y),
            static_cast<float>(to.z), m_reader.moveKind() });
}

void Toolpath::count(
        const GcodeReader::Position &from, const GcodeReader::Position &to, MoveKind kind)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double dz = to.z - from.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (kind == MoveKind::Cut) {
        ++m_figures.cutMoves;
        m_figures.cutLength += length;
        const double depth = -to.z;
        // The first cut seeds the extremes. Left at their zero defaults, cuts at depths 2 and 3
        // would give a shallowest of 0, and a rectangle from X 10 to 20 would stretch back to 0.
        if (!m_figures.hasCut) {
            m_figures.hasCut = true;
            m_figures.shallowestCut = m_figures.deepestCut = depth;
            m_figures.cutMinX = m_figures.cutMaxX = from.x;
            m_figures.cutMinY = m_figures.cutMaxY = from.y;
        }
        m_figures.shallowestCut = std::min(m_figures.shallowestCut, depth);
        m_figures.deepestCut = std::max(m_figures.deepestCut, depth);
        // The start counts as well, since a travel move may have led there and no cut ended on it.
        for (const GcodeReader::Position *end : { &from, &to }) {
            m_figures.cutMinX = std::min(m_figures.cutMinX, end->x);
            m_figures.cutMaxX = std::max(m_figures.cutMaxX, end->x);
            m_figures.cutMinY = std::min(m_figures.cutMinY, end->y);
            m_figures.cutMaxY = std::max(m_figures.cutMaxY, end->y);
        }
    } else {
        ++m_figures.travelMoves;
        m_figures.travelLength += length;
    }
    if (m_reader.hasFeed()) {
        // Millimetres over mm / min: 50 mm at a feed of 100 adds 0.5 minutes.
        const double minutes = length / m_reader.feed();
        m_figures.minutes += minutes;
        (kind == MoveKind::Cut ? m_figures.cutMinutes : m_figures.travelMinutes) += minutes;
    } else {
        m_figures.timeKnown = false;
        if (kind == MoveKind::Cut)
            m_figures.cutTimeKnown = false;
    }
}

std::optional<double> minutesWithRapids(const ProgramFigures &figures, double rapidRate)
{
    // Written as a negation so that NaN is refused along with zero and negative rates. Travel
    // before any F word does no harm here, as its time comes from its length.
    if (!figures.cutTimeKnown || !(rapidRate > 0))
        return std::nullopt;
    // With 2 minutes of cutting, 0.5 of pauses and 300 mm of travel at 3000, this gives 2.6.
    return figures.cutMinutes + figures.dwellMinutes + figures.travelLength / rapidRate;
}

std::size_t Toolpath::memoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_points.capacity() * sizeof(ToolPoint)
            + m_unreadable.capacity() * sizeof(UnreadableLine);
    for (const UnreadableLine &line : m_unreadable)
        bytes += line.text.capacity() + line.detail.capacity();
    return bytes;
}

namespace {

// Calls line(text) for every line of text, its end left out, until line gives false.
template <typename Line> void forEachLine(std::string_view text, Line &&line)
{
    std::size_t begin = 0;
    // A line end closes a line and opens none: "a\n" is one line, "a\n\nb" three, and empty text
    // has none.
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        if (!line(text.substr(begin, end - begin)))
            return;
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size()
                && text[end + 1] == '\n')
            ++end;
        begin = end + 1;
    }
}

} // namespace

Toolpath readProgramText(std::string_view text)
{
    Toolpath toolpath;
    forEachLine(text, [&toolpath](std::string_view line) {
        toolpath.addLine(line);
        return true;
    });
    return toolpath;
}

std::optional<Toolpath> readProgramText(
        std::string_view text, const std::function<bool(double done)> &goOn)
{
    Toolpath toolpath;
    std::size_t lines = 0;
    bool stopped = false;
    forEachLine(text, [&](std::string_view line) {
        // A look every few thousand lines costs nothing beside reading them.
        if (++lines % 4096 == 0
                && !goOn(static_cast<double>(line.data() - text.data())
                        / static_cast<double>(text.size()))) {
            stopped = true;
            return false;
        }
        toolpath.addLine(line);
        return true;
    });
    if (stopped)
        return std::nullopt;
    return toolpath;
}

std::size_t countLines(std::string_view text)
{
    std::size_t lines = 0;
    forEachLine(text, [&lines](std::string_view) {
        ++lines;
        return true;
    });
    return lines;
}

} // namespace view
