#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Why a line could not be read. A line that cannot be read changes nothing: the lines after it
// are read as if it were not there.
enum class ReadProblem : std::uint8_t {
    None,
    UnknownCharacter, // a character that begins no word (a ',' in a number, a stray sign)
    MissingNumber, // a letter without a number ("G00 Z")
    UnknownWord, // a letter the reader does not handle (arcs' I J, tool T …)
    UnknownCode, // a G or M number the reader does not handle (G02, G20, M6 …)
    RepeatedWord, // the same axis or F twice in one line
    ConflictingCodes, // two motions, G90 with G91, or G92 with a motion in one line
    NoMotionMode, // axis words before any G00 or G01
    MissingAxis, // G92 without an axis word
    BadFeed, // an F of 0 or below
    OpenComment, // a '(' that is not closed on its line
    OutOfRange, // a position farther than a kilometre from the origin, or a number beyond that
};

// What a line asks of the machine, once read.
struct ReadLine
{
    ReadProblem problem = ReadProblem::None;
    std::string detail; // the character or word at fault, empty when there is none
};

enum class MoveKind : std::uint8_t { Travel, Cut };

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
    std::string text;
    ReadProblem problem = ReadProblem::None;
    std::string detail;
};

// What a program amounts to. Distances are along the straight moves in space (Z included);
// the time counts every move, rapid ones too, at the feed rate in effect, so it is an upper
// bound of what a machine that travels faster needs.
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
    // False when a move of some length came before any F word: its time is not known.
    bool timeKnown = true;
    bool hasFeed = false;
    double firstFeed = 0; // mm / min
    bool feedChanges = false; // another F value came later
};

// The modal state of the machine while a program is read: motion mode, absolute or
// incremental distances, the coordinate offset G92 sets, the position and the feed rate.
class GcodeReader
{
public:
    // The farthest a position may lie from the origin along an axis, mm: beyond it a line is
    // taken for a typing error, not for a move.
    static constexpr double reach = 1e6;

    enum class Motion : std::uint8_t { None, Rapid, Feed };

    struct Position
    {
        double x = 0;
        double y = 0;
        double z = 0;
    };

    // Reads one line; a readable one updates the state and, when it moves the tool, sets
    // moved() and the move's kind. An unreadable one changes nothing.
    ReadLine read(std::string_view line);

    bool moved() const { return m_moved; }
    MoveKind moveKind() const { return m_moveKind; }
    // The position of the tool on the machine (what the picture shows), after the last line.
    const Position &position() const { return m_position; }
    const Position &previousPosition() const { return m_previous; }
    bool hasFeed() const { return m_feed > 0; }
    double feed() const { return m_feed; }

private:
    Motion m_motion = Motion::None;
    bool m_incremental = false;
    Position m_offset; // machine position = program coordinate + offset
    Position m_position;
    Position m_previous;
    double m_feed = 0;
    bool m_moved = false;
    MoveKind m_moveKind = MoveKind::Travel;
};

// The moves and the figures of a whole program, built line by line.
class Toolpath
{
public:
    // How many unreadable lines are kept with their text; all are counted.
    static constexpr std::size_t keptUnreadable = 1000;

    void addLine(std::string_view line);

    const std::vector<ToolPoint> &points() const { return m_points; }
    const ProgramFigures &figures() const { return m_figures; }
    const std::vector<UnreadableLine> &unreadable() const { return m_unreadable; }

    // Bytes held, for the benchmark's memory figures.
    std::size_t memoryBytes() const;

private:
    GcodeReader m_reader;
    std::vector<ToolPoint> m_points;
    std::vector<UnreadableLine> m_unreadable;
    ProgramFigures m_figures;
};

// Reads a program's text as a file holds it: lines end with LF, CR LF or CR.
Toolpath readProgramText(std::string_view text);

} // namespace core
