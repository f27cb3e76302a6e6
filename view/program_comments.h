#pragma once

#include "core/cutter.h"
#include "core/program_writer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

// The comment block that opens a program for a controller: the program that made it, the
// image (or the file it was read from), the work size, the cutter, the depth, the feed rate,
// the work zero, the line count and the machining time, one comment a line, in words every
// controller reads the same: ASCII only, Hungarian without its accents, no parentheses inside,
// none of the characters GRBL takes as commands wherever they come ('?', '!', '~'), at most 80
// characters a line.
//
// The cutter stands in a form meant to be read back: "(Marofej: sikmaro 1 mm)", "(Marofej:
// V-maro 3 mm 60 fok)".
std::vector<std::string> commentBlock(
        const core::ControllerJob &job, const core::ProgramMeasure &measure);

// The cutter the block's line names, read back; nothing for any other line, and for a cutter
// the line does not name whole (a shape it does not know, a diameter that is no number).
std::optional<core::Cutter> cutterOfComment(std::string_view line);

// Text as a comment may hold it: each Hungarian letter as its plain one ("á" as "a"), every
// other character outside the safe ASCII ones as '_'.
std::string commentText(std::string_view text);

// The machining time as hours:minutes:seconds, rounded up to the second, as the program view
// shows it: "0:02:05".
std::string clockText(double minutes);

// A length or a feed rate as the listings write their numbers (at most three decimals, no
// trailing zeros), with a leading zero: "0.3", "120", "0.063" for 0.0625.
std::string figureText(long double value);

} // namespace view
