#include "walk_estimate.h"

#include "foreground_index.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/listing.h"
#include "core/sampling.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace bmptrace {

namespace {

using core::Field;

// At most the length of a position's words anywhere on the work: a position word of the
// largest magnitude written whole, with room for a sign and three decimals.
std::optional<std::uint64_t> positionBound(const core::FormPort &form, const core::CoreState &state)
{
    const int width = state.bitmap.width();
    const int height = state.bitmap.height();
    try {
        const int workWidth = core::toInt(form.text(Field::Edit1));
        const int workHeight = core::toInt(form.text(Field::Edit2));
        // Machine positions are linear in the column and the row: the largest lie at the ends.
        const double x = std::max(std::fabs(core::machineX(0, workWidth, width)),
                std::fabs(core::machineX(width - 1, workWidth, width)));
        const double y = std::max(std::fabs(core::machineY(0, workHeight, height)),
                std::fabs(core::machineY(height - 1, workHeight, height)));
        return core::xWord(std::ceil(x)).size() + 5 + 1 + core::yWord(std::ceil(y)).size() + 5;
    } catch (const core::Error &) {
        return std::nullopt;
    }
}

} // namespace

std::uint64_t estimateWalkBytes(const core::FormPort &form, const core::CoreState &state,
        std::int64_t foreground, std::uint64_t previewBytes)
{
    const auto pixels = static_cast<std::uint64_t>(std::max<std::int64_t>(foreground, 0));
    std::uint64_t lines = 0;
    std::uint64_t text = 0;
    std::uint64_t longest = 0;
    auto add = [&](std::uint64_t count, std::uint64_t length) {
        lines += count;
        text += count * length;
        longest = std::max(longest, length);
    };
    for (const std::string &line : core::traceHeader(form.text(Field::Edit5)))
        add(1, line.size());
    if (const std::optional<std::uint64_t> position = positionBound(form, state)) {
        const std::string travel = core::travelLine(form.text(Field::Edit4));
        const std::string word = core::fullDepthWord(form.text(Field::Edit3));
        add(pixels, travel.size());
        add(pixels, *position);
        add(pixels, word.size() + 1 + *position);
        for (const std::string &line : core::footer(form.text(Field::Edit4)))
            add(1, line.size());
    }
    return core::Listing::bytesFor(lines, text, longest)
            + ForegroundIndex::bytesFor(state.bitmap.width(), state.bitmap.height())
            + (pixels + 1) * bytesPerVisit + previewBytes;
}

} // namespace bmptrace
