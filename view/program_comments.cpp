#include "program_comments.h"

#include "core/fields.h"
#include "core/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace view {

namespace {

// A comment, a file name in it included, fits GRBL's line.
constexpr std::size_t longestComment = 80;

// The accented letters of Hungarian and the plain letters that stand for them.
struct Letter
{
    std::string_view utf8;
    char plain;
};

constexpr std::array<Letter, 18> hungarianLetters{ {
        { "á", 'a' },
        { "é", 'e' },
        { "í", 'i' },
        { "ó", 'o' },
        { "ö", 'o' },
        { "ő", 'o' },
        { "ú", 'u' },
        { "ü", 'u' },
        { "ű", 'u' },
        { "Á", 'A' },
        { "É", 'E' },
        { "Í", 'I' },
        { "Ó", 'O' },
        { "Ö", 'O' },
        { "Ő", 'O' },
        { "Ú", 'U' },
        { "Ü", 'U' },
        { "Ű", 'U' },
} };

bool isSafe(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view(" .,:-_+/=#[]*'&@$%").find(c) != std::string_view::npos;
}

// How many bytes the UTF-8 character that begins with lead takes.
std::size_t characterLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// "(LABEL: VALUE)", the value shortened with "..." when the whole would not fit.
std::string comment(std::string_view label, const std::string &value)
{
    const std::string start = std::string(1, '(').append(label).append(": ");
    std::string text = commentText(value);
    if (start.size() + text.size() + 1 > longestComment)
        text = text.substr(0, longestComment - start.size() - 4) + "...";
    return start + text + ")";
}

} // namespace

std::string commentText(std::string_view text)
{
    std::string plain;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            plain += c == '(' ? '[' : c == ')' ? ']' : isSafe(c) ? c : '_';
            ++i;
            continue;
        }
        char replacement = '_';
        for (const Letter &letter : hungarianLetters)
            if (text.substr(i).starts_with(letter.utf8))
                replacement = letter.plain;
        plain += replacement;
        i += characterLength(static_cast<unsigned char>(c));
    }
    return plain;
}

namespace {

// The number that text begins with ("3", "0.25"), and the text after it.
std::optional<long double> leadingNumber(std::string_view &text)
{
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    double value = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + end, value);
    if (end == 0 || error != std::errc() || next != text.data() + end)
        return std::nullopt;
    text.remove_prefix(end);
    return value;
}

// The comment block's key of the cutter, which the view reads back.
constexpr std::string_view cutterKey = "Marofej";

bool skip(std::string_view &text, std::string_view word)
{
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

} // namespace

std::optional<core::Cutter> cutterOfComment(std::string_view line)
{
    // "(Marofej: " SHAPE " " DIAMETER " mm" [" " ANGLE " fok"] ")", the shape as the window's
    // item in comment text.
    if (!skip(line, "(") || !skip(line, cutterKey) || !skip(line, ": ") || !line.ends_with(')'))
        return std::nullopt;
    line.remove_suffix(1);
    // The window's items are in the order of the shapes.
    std::optional<core::CutterShape> shape;
    for (std::size_t i = 0; i < core::cutterItems.size() && !shape; ++i)
        if (skip(line, commentText(core::cutterItems[i]) + " "))
            shape = static_cast<core::CutterShape>(i);
    const std::optional<long double> diameter = shape ? leadingNumber(line) : std::nullopt;
    if (!diameter || !skip(line, " mm"))
        return std::nullopt;
    if (line.empty()) // a V-bit's angle is never left out, it is not guessed
        return *shape == core::CutterShape::Vee ? std::nullopt
                                                : std::optional(core::Cutter(*shape, *diameter));
    std::optional<long double> angle;
    if (!skip(line, " ") || !(angle = leadingNumber(line)) || line != " fok")
        return std::nullopt;
    if (*shape != core::CutterShape::Vee || !(*angle > 0 && *angle < 180))
        return std::nullopt;
    return core::Cutter(*shape, *diameter, *angle);
}

std::string clockText(double minutes)
{
    const auto seconds = static_cast<long long>(std::ceil(minutes * 60 - 1e-9));
    const auto twoDigits = [](long long value) {
        std::string digits = std::to_string(value);
        return digits.size() < 2 ? digits.insert(0, 1, '0') : digits;
    };
    return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":"
            + twoDigits(seconds % 60);
}

std::string figureText(long double value)
{
    // The number text of the listings' lines, rounded as they are, with its leading zero.
    std::string text = core::numberText(value);
    if (text.empty() || text == "-.000" || text == ".000")
        return "0";
    if (text.starts_with('.'))
        text.insert(0, 1, '0');
    else if (text.starts_with("-."))
        text.insert(1, 1, '0');
    return text;
}

std::vector<std::string> commentBlock(
        const core::ControllerJob &job, const core::ProgramMeasure &measure)
{
    const core::ProgramDescription &d = job.description;
    const std::string title = d.program + " - " + core::controllerRow(job.controller).name;
    std::vector<std::string> lines{ std::string(1, '(').append(commentText(title)).append(1, ')') };
    if (!d.image.empty())
        lines.push_back(comment("Kep", d.image));
    else if (!d.source.empty())
        lines.push_back(comment("Forras", d.source));
    if (d.workWidth && d.workHeight)
        lines.push_back(comment("Munkadarab",
                figureText(*d.workWidth) + " x " + figureText(*d.workHeight) + " mm"));
    if (d.cutterDiameter)
        lines.push_back(comment(cutterKey,
                d.cutterShape + " " + figureText(*d.cutterDiameter) + " mm"
                        + (d.pointAngle ? " " + figureText(*d.pointAngle) + " fok" : "")));
    if (d.depth || measure.hasCut)
        lines.push_back(
                comment("Marasmelyseg", figureText(d.depth.value_or(measure.deepestCut)) + " mm"));
    if (d.feed || measure.hasCut)
        lines.push_back(
                comment("Maras sebesseg", figureText(d.feed.value_or(measure.feed)) + " mm/perc"));
    lines.push_back(comment("Nullpont",
            job.settings.zero == core::WorkZero::Controller ? "G54"
                                                            : "a szerszam helye indulaskor"));
    lines.push_back(comment("Sorok", std::to_string(measure.lines)));
    lines.push_back(comment("Megmunkalasi ido", "legfeljebb " + clockText(measure.minutes)));
    return lines;
}

} // namespace view
