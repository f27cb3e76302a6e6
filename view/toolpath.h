#pragma once

#include "gcode_reader.h"

#include "core/cutter.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

// The end of one move, in millimetres; the move begins where the one before it ended (the first
// at the program's start, X 0 Y 0 Z 0).
struct ToolPoint
{
    float x;
    float y;
    float z;
    MoveKind kind;
};

// A line that could not be read, with its number (1 for the first line).
struct UnreadableLine
{
    std::size_t number = 0;
    std::string text; // its beginning, at most Toolpath::keptBytes of it
    std::size_t length = 0; // its whole length in bytes
    ReadProblem problem = ReadProblem::None;
    std::string detail;

    bool cut() const { return text.size() < length; }
};

// What a program amounts to. Distances are along the straight moves in space (Z included);
// the time counts every move, rapid ones too, at the feed rate in effect, and every pause (G4),
// so it is an upper bound of what a machine that travels faster needs; its parts give the time
// with the rapid moves at a rate of their own (minutesWithRapids).
struct ProgramFigures
{
    std::size_t lines = 0;
    std::size_t unreadableLines = 0;
    std::size_t cutMoves = 0;
    std::size_t travelMoves = 0;
    double cutLength = 0; // mm
    double travelLength = 0; // mm
    bool hasCut = false;
    double shallowestCut = 0; // the smallest depth (−Z) a cutting move ends at, mm
    double deepestCut = 0; // the largest, mm
    // The rectangle the cutting moves cover in X and Y (both ends of every one), mm.
    double cutMinX = 0, cutMaxX = 0, cutMinY = 0, cutMaxY = 0;
    double minutes = 0;
    // Its parts: the cutting moves, the travel moves at the feed rate, the pauses.
    double cutMinutes = 0;
    double travelMinutes = 0;
    double dwellMinutes = 0;
    // False when a move of some length came before any F word: its time is not known.
    bool timeKnown = true;
    // False when a cutting move of some length did: not known even with a rapid rate.
    bool cutTimeKnown = true;
    bool hasFeed = false;
    double firstFeed = 0; // mm / min
    bool feedChanges = false; // another F value came later

    bool hasMoves() const { return cutMoves + travelMoves > 0; }
};

// The machining time with the travel moves at rapidRate (mm / min) and every cutting move at
// its feed rate, the pauses included; nothing when a cutting move came before any F word.
std::optional<double> minutesWithRapids(const ProgramFigures &figures, double rapidRate);

// The moves and the figures of a whole program, built line by line.
class Toolpath
{
public:
    // How many unreadable lines are kept with their text; all are counted.
    static constexpr std::size_t keptUnreadable = 1000;
    // How much of an unreadable line's text is kept: a line of a gigabyte (a file that is no
    // program) is shown by its beginning.
    static constexpr std::size_t keptBytes = 200;

    void addLine(std::string_view line);

    const std::vector<ToolPoint> &points() const { return m_points; }
    const ProgramFigures &figures() const { return m_figures; }
    const std::vector<UnreadableLine> &unreadable() const { return m_unreadable; }
    // The cutter the program's comment block names ("(Marofej: gombvegu 3 mm)"), the first
    // one if several do; nothing when none does.
    const std::optional<core::Cutter> &namedCutter() const { return m_namedCutter; }

    // Bytes held, for the benchmark's memory figures.
    std::size_t memoryBytes() const;

private:
    // Adds a move the reader has just made to the figures.
    void count(const GcodeReader::Position &from, const GcodeReader::Position &to, MoveKind kind);

    GcodeReader m_reader;
    std::vector<ToolPoint> m_points;
    std::vector<UnreadableLine> m_unreadable;
    ProgramFigures m_figures;
    std::optional<core::Cutter> m_namedCutter;
};

// Reads a program's text as a file holds it: lines end with LF, CR LF or CR.
Toolpath readProgramText(std::string_view text);
// The same, telling how far it has come (0 to 1) now and then to goOn, and stopping, giving
// nothing, once goOn says no.
std::optional<Toolpath> readProgramText(
        std::string_view text, const std::function<bool(double done)> &goOn);
// The lines readProgramText finds in text.
std::size_t countLines(std::string_view text);

} // namespace view
