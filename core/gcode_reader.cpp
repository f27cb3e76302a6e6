#include "gcode_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace core {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The whole UTF-8 character that begins at i, for the report.
std::string characterAt(std::string_view line, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(line[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::string(line.substr(i, length));
}

// The value of a number of up to 15 digits (an optional '-', digits, an optional point and
// digits), as from_chars gives it: the digits as a whole number and the power of ten are
// both exact in a double, so their quotient is the correctly rounded value. False for any
// other number.
bool shortDecimal(std::string_view number, double &value)
{
    static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15 };
    std::size_t i = 0;
    const bool negative = !number.empty() && number[0] == '-';
    if (negative)
        ++i;
    std::uint64_t digits = 0;
    int count = 0, fraction = -1;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            fraction = 0;
            continue;
        }
        if (++count > 15)
            return false;
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    value = static_cast<double>(digits);
    if (fraction > 0)
        value /= powers[fraction];
    if (negative)
        value = -value;
    return true;
}

// One word of a line: its letter (upper case), its number and the number as written.
struct Word
{
    char letter = 0;
    double value = 0;
    std::string_view number;
};

ReadLine problem(ReadProblem kind, std::string detail)
{
    return { kind, std::move(detail) };
}

std::string wordText(const Word &word)
{
    std::string text(1, word.letter);
    text.append(word.number);
    return text;
}

// The whole number a G or M word holds, or nothing when it has a fraction or is out of range.
std::optional<int> codeNumber(const Word &word)
{
    if (word.value < 0 || word.value > 1000 || word.value != std::floor(word.value))
        return std::nullopt;
    return static_cast<int>(word.value);
}

} // namespace

ReadLine GcodeReader::read(std::string_view line)
{
    m_moved = false;

    // A line of '%' alone marks the start or the end of a program in many files.
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    std::size_t last = line.size();
    while (last > first && isBlank(line[last - 1]))
        --last;
    if (line.substr(first, last - first) == "%")
        return {};

    // Lines hold a handful of words; more than fit here are read in a second, larger buffer.
    std::array<Word, 12> fixedWords;
    std::vector<Word> moreWords;
    std::size_t wordCount = 0;
    auto addWord = [&](const Word &word) {
        if (wordCount < fixedWords.size()) {
            fixedWords[wordCount] = word;
        } else {
            if (moreWords.empty())
                moreWords.assign(fixedWords.begin(), fixedWords.end());
            moreWords.push_back(word);
        }
        ++wordCount;
    };
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == '(') {
            const std::size_t close = line.find(')', i + 1);
            if (close == std::string_view::npos)
                return problem(ReadProblem::OpenComment, "(");
            i = close + 1;
            continue;
        }
        if (c == ';')
            break;
        const char letter = upper(c);
        if (letter < 'A' || letter > 'Z')
            return problem(ReadProblem::UnknownCharacter, characterAt(line, i));
        ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        if (i < line.size() && (line[i] == '+' || line[i] == '-'))
            ++i;
        std::size_t digits = 0;
        while (i < line.size() && isDigit(line[i])) {
            ++i;
            ++digits;
        }
        if (i < line.size() && line[i] == '.') {
            ++i;
            while (i < line.size() && isDigit(line[i])) {
                ++i;
                ++digits;
            }
        }
        if (digits == 0)
            return problem(ReadProblem::MissingNumber, std::string(1, letter));
        std::string_view number = line.substr(start, i - start);
        // from_chars takes no '+'; the digits it is given are only those scanned above.
        std::string_view parsed = number.front() == '+' ? number.substr(1) : number;
        double value = 0;
        if (!shortDecimal(parsed, value)) {
            const std::from_chars_result result =
                    std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
            if (result.ec != std::errc())
                return problem(
                        ReadProblem::OutOfRange, std::string(1, letter) + std::string(number));
        }
        if (std::abs(value) > reach)
            return problem(ReadProblem::OutOfRange, std::string(1, letter) + std::string(number));
        addWord({ letter, value, number });
    }
    const Word *words = moreWords.empty() ? fixedWords.data() : moreWords.data();

    std::optional<Motion> motion;
    std::optional<bool> incremental;
    bool setsPosition = false;
    std::optional<double> axis[3];
    std::optional<double> feed;
    for (std::size_t w = 0; w < wordCount; ++w) {
        const Word &word = words[w];
        switch (word.letter) {
        case 'G': {
            const std::optional<int> code = codeNumber(word);
            if (!code)
                return problem(ReadProblem::UnknownCode, wordText(word));
            switch (*code) {
            case 0:
            case 1:
            case 80: // cancels the motion mode
                if (motion)
                    return problem(ReadProblem::ConflictingCodes, wordText(word));
                motion = *code == 0 ? Motion::Rapid : *code == 1 ? Motion::Feed : Motion::None;
                break;
            case 90:
            case 91:
                if (incremental)
                    return problem(ReadProblem::ConflictingCodes, wordText(word));
                incremental = *code == 91;
                break;
            case 92:
                if (setsPosition)
                    return problem(ReadProblem::ConflictingCodes, wordText(word));
                setsPosition = true;
                break;
            case 17: // the XY plane
            case 21: // millimetres
            case 40: // no cutter compensation
            case 49: // no tool length offset
            case 94: // feed per minute
                break;
            default:
                return problem(ReadProblem::UnknownCode, wordText(word));
            }
            break;
        }
        case 'M': {
            const std::optional<int> code = codeNumber(word);
            // Pauses, spindle, coolant and program end: none of them moves the tool.
            if (!code || !(*code <= 5 || *code == 8 || *code == 9 || *code == 30))
                return problem(ReadProblem::UnknownCode, wordText(word));
            break;
        }
        case 'X':
        case 'Y':
        case 'Z': {
            std::optional<double> &value = axis[word.letter - 'X'];
            if (value)
                return problem(ReadProblem::RepeatedWord, wordText(word));
            value = word.value;
            break;
        }
        case 'F':
            if (feed)
                return problem(ReadProblem::RepeatedWord, wordText(word));
            if (!(word.value > 0))
                return problem(ReadProblem::BadFeed, wordText(word));
            feed = word.value;
            break;
        case 'N': // a line number
        case 'S': // the spindle speed
            break;
        default:
            return problem(ReadProblem::UnknownWord, wordText(word));
        }
    }

    const bool hasAxis = axis[0] || axis[1] || axis[2];
    if (setsPosition && motion)
        return problem(ReadProblem::ConflictingCodes, "G92");
    if (setsPosition && !hasAxis)
        return problem(ReadProblem::MissingAxis, "G92");
    const Motion lineMotion = motion.value_or(m_motion);
    if (hasAxis && !setsPosition && lineMotion == Motion::None)
        return problem(ReadProblem::NoMotionMode, {});

    // The line is readable: its words take effect, distance mode and feed before the motion.
    if (incremental)
        m_incremental = *incremental;
    if (feed)
        m_feed = *feed;
    m_motion = lineMotion;
    double *position[3] = { &m_position.x, &m_position.y, &m_position.z };
    double *offset[3] = { &m_offset.x, &m_offset.y, &m_offset.z };
    if (setsPosition) {
        // The tool stays where it is; its coordinates in the program become the values given.
        for (int a = 0; a < 3; ++a)
            if (axis[a])
                *offset[a] = *position[a] - *axis[a];
        return {};
    }
    if (!hasAxis)
        return {};
    Position target = m_position;
    double *targetAxis[3] = { &target.x, &target.y, &target.z };
    for (int a = 0; a < 3; ++a)
        if (axis[a])
            *targetAxis[a] = m_incremental ? *position[a] + *axis[a] : *axis[a] + *offset[a];
    for (int a = 0; a < 3; ++a)
        if (std::abs(*targetAxis[a]) > reach)
            return problem(ReadProblem::OutOfRange, std::string(1, static_cast<char>('X' + a)));
    if (target.x == m_position.x && target.y == m_position.y && target.z == m_position.z)
        return {};
    m_previous = m_position;
    m_position = target;
    m_moved = true;
    m_moveKind = lineMotion == Motion::Rapid ? MoveKind::Travel : MoveKind::Cut;
    return {};
}

void Toolpath::addLine(std::string_view line)
{
    ++m_figures.lines;
    const ReadLine read = m_reader.read(line);
    if (read.problem != ReadProblem::None) {
        ++m_figures.unreadableLines;
        if (m_unreadable.size() < keptUnreadable)
            m_unreadable.push_back(
                    { m_figures.lines, std::string(line), read.problem, read.detail });
        return;
    }
    if (m_reader.hasFeed()) {
        if (!m_figures.hasFeed) {
            m_figures.hasFeed = true;
            m_figures.firstFeed = m_reader.feed();
        } else if (m_reader.feed() != m_figures.firstFeed) {
            m_figures.feedChanges = true;
        }
    }
    if (!m_reader.moved())
        return;
    const GcodeReader::Position &from = m_reader.previousPosition();
    const GcodeReader::Position &to = m_reader.position();
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double dz = to.z - from.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const MoveKind kind = m_reader.moveKind();
    if (kind == MoveKind::Cut) {
        ++m_figures.cutMoves;
        m_figures.cutLength += length;
        const double depth = -to.z;
        if (!m_figures.hasCut) {
            m_figures.hasCut = true;
            m_figures.shallowestCut = m_figures.deepestCut = depth;
            m_figures.cutMinX = m_figures.cutMaxX = from.x;
            m_figures.cutMinY = m_figures.cutMaxY = from.y;
        }
        m_figures.shallowestCut = std::min(m_figures.shallowestCut, depth);
        m_figures.deepestCut = std::max(m_figures.deepestCut, depth);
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
    if (m_reader.hasFeed())
        m_figures.minutes += length / m_reader.feed();
    else
        m_figures.timeKnown = false;
    m_points.push_back(
            { static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.z), kind });
}

std::size_t Toolpath::memoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_points.capacity() * sizeof(ToolPoint)
            + m_unreadable.capacity() * sizeof(UnreadableLine);
    for (const UnreadableLine &line : m_unreadable)
        bytes += line.text.capacity() + line.detail.capacity();
    return bytes;
}

Toolpath readProgramText(std::string_view text)
{
    Toolpath toolpath;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        toolpath.addLine(text.substr(begin, end - begin));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size()
                && text[end + 1] == '\n')
            ++end;
        begin = end + 1;
    }
    return toolpath;
}

} // namespace core
