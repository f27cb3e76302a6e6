#include "walk_estimate.h"

#include "foreground_index.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/listing.h"
#include "core/sampling.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace bmptrace {

namespace {

using core::Field;

// The foreground pixels of each column and of each row.
struct Counts
{
    std::vector<std::uint64_t> columns;
    std::vector<std::uint64_t> rows;
    std::uint64_t total = 0;
};

Counts countForeground(const core::Bitmap &bitmap, int background)
{
    Counts counts;
    counts.columns.assign(static_cast<std::size_t>(bitmap.width()), 0);
    counts.rows.assign(static_cast<std::size_t>(bitmap.height()), 0);
    const core::Colour *colour = bitmap.data();
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column, ++colour)
            if (core::isForeground(core::redOf(*colour), background)) {
                ++counts.columns[static_cast<std::size_t>(column)];
                ++counts.rows[static_cast<std::size_t>(row)];
                ++counts.total;
            }
    return counts;
}

// The length of the position words of every foreground pixel, added up, and the longest of
// them; nothing when the work size does not convert (the walk then stops before its first
// line).
struct Positions
{
    std::uint64_t total = 0;
    std::uint64_t longest = 0;
};

std::optional<Positions> positions(
        const core::FormPort &form, const core::CoreState &state, const Counts &counts)
{
    const int width = state.bitmap.width();
    const int height = state.bitmap.height();
    try {
        const int workWidth = core::toInt(form.text(Field::Edit1));
        const int workHeight = core::toInt(form.text(Field::Edit2));
        Positions positions;
        std::uint64_t longestX = 0;
        std::uint64_t longestY = 0;
        // Only the columns and rows that hold foreground pixels are ever written.
        for (int column = 0; column < width; ++column)
            if (const std::uint64_t pixels = counts.columns[static_cast<std::size_t>(column)]) {
                const std::uint64_t length =
                        core::xWord(core::machineX(column, workWidth, width)).size();
                positions.total += pixels * length;
                longestX = std::max(longestX, length);
            }
        for (int row = 0; row < height; ++row)
            if (const std::uint64_t pixels = counts.rows[static_cast<std::size_t>(row)]) {
                const std::uint64_t length =
                        core::yWord(core::machineY(row, workHeight, height)).size();
                positions.total += pixels * length;
                longestY = std::max(longestY, length);
            }
        positions.total += counts.total; // the blank between the words
        positions.longest = longestX + 1 + longestY;
        return positions;
    } catch (const core::Error &) {
        return std::nullopt;
    }
}

} // namespace

std::int64_t foregroundPixels(const core::Bitmap &bitmap, int background)
{
    const std::size_t pixels =
            static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height());
    const core::Colour *colours = bitmap.data();
    std::int64_t count = 0;
    for (std::size_t i = 0; i < pixels; ++i)
        if (core::isForeground(core::redOf(colours[i]), background))
            ++count;
    return count;
}

std::uint64_t estimateWalkBytes(const core::FormPort &form, const core::CoreState &state,
        int background, std::uint64_t previewBytes)
{
    const Counts counts = countForeground(state.bitmap, background);
    std::uint64_t lines = 0;
    std::uint64_t text = 0;
    std::uint64_t longest = 0;
    for (const std::string &line : core::traceHeader(form.text(Field::Edit5))) {
        ++lines;
        text += line.size();
        longest = std::max<std::uint64_t>(longest, line.size());
    }
    if (const std::optional<Positions> words = positions(form, state, counts)) {
        // Every written position: the travel line, its words alone, and its cutting line,
        // whose depth word is the full-depth word (every pixel but (0, 0), which is never
        // written, reads as background when it is reached).
        const std::uint64_t travel = core::travelLine(form.text(Field::Edit4)).size();
        const std::uint64_t word = core::fullDepthWord(form.text(Field::Edit3)).size();
        lines += 3 * counts.total;
        text += counts.total * (travel + word + 1) + 2 * words->total;
        longest = std::max({ longest, travel, word + 1 + words->longest });
        for (const std::string &line : core::footer(form.text(Field::Edit4))) {
            ++lines;
            text += line.size();
            longest = std::max<std::uint64_t>(longest, line.size());
        }
    }
    return core::Listing::bytesFor(lines, text, longest)
            + ForegroundIndex::bytesFor(state.bitmap.width(), state.bitmap.height())
            + (counts.total + 1) * bytesPerVisit + previewBytes;
}

} // namespace bmptrace
