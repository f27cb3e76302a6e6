#include "walk_estimate.h"

#include "colour_palette.h"
#include "foreground_index.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/listing.h"
#include "core/sampling.h"
#include "core/word_lengths.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace bmptrace {

namespace {

using core::Field;

ForegroundCounts countAgainst(const core::Bitmap &bitmap, int background)
{
    ForegroundCounts counts;
    counts.background = background;
    // Exact lengths need the counts per column and per row; where they are not kept (too many
    // words to measure, or no room for the counts), the bounds stand in for all.
    if (core::measuresEveryWord(bitmap.width(), bitmap.height())) {
        try {
            // A column holds at most the bitmap's height, a row at most its width: both fit
            // 32 bits.
            counts.columns.emplace(static_cast<std::size_t>(bitmap.width()), 0);
            counts.rows.emplace(static_cast<std::size_t>(bitmap.height()), 0);
        } catch (const std::bad_alloc &) {
            counts.columns.reset();
            counts.rows.reset();
        }
    }
    // The colours met so far; one that finds no room means more than the palette holds.
    auto palette = std::make_unique<ColourPalette>();
    bool overflowed = false;
    auto countColour = [&](core::Colour colour) {
        if (!overflowed && palette->place(colour) < 0)
            overflowed = true;
    };
    const core::Colour *colour = bitmap.data();
    if (!counts.columns || !counts.rows) {
        const std::size_t pixels = static_cast<std::size_t>(bitmap.width())
                * static_cast<std::size_t>(bitmap.height());
        for (std::size_t i = 0; i < pixels; ++i)
            if (core::isForeground(core::redOf(colour[i]), background)) {
                ++counts.total;
                countColour(colour[i]);
            }
    } else {
        std::uint32_t *columns = counts.columns->data();
        for (int row = 0; row < bitmap.height(); ++row) {
            std::uint32_t inRow = 0;
            for (int column = 0; column < bitmap.width(); ++column, ++colour)
                if (core::isForeground(core::redOf(*colour), background)) {
                    ++columns[column];
                    ++inRow;
                    countColour(*colour);
                }
            (*counts.rows)[static_cast<std::size_t>(row)] = inRow;
            counts.total += inRow;
        }
    }
    // Besides the foreground the walk may overwrite pixel (0, 0), whatever it is, and pixels it
    // has already overwritten with the background: their colours are met too.
    if (bitmap.width() > 0 && bitmap.height() > 0)
        countColour(bitmap.colour(0, 0));
    countColour(core::greyColour(background));
    counts.colours = static_cast<std::uint32_t>(palette->size()) + (overflowed ? 1 : 0);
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
        const core::FormPort &form, const core::CoreState &state, const ForegroundCounts &counts)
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
            if (const std::uint64_t pixels = (*counts.columns)[static_cast<std::size_t>(column)]) {
                const std::uint64_t length =
                        core::xWord(core::machineX(column, workWidth, width)).size();
                positions.total += pixels * length;
                longestX = std::max(longestX, length);
            }
        for (int row = 0; row < height; ++row)
            if (const std::uint64_t pixels = (*counts.rows)[static_cast<std::size_t>(row)]) {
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

// The same without the counts, for a bitmap so wide or high that they do not fit: every
// position counts with the bounds of the words anywhere on the work.
std::optional<Positions> positionsBound(
        const core::FormPort &form, const core::CoreState &state, std::uint64_t foreground)
{
    const int width = state.bitmap.width();
    const int height = state.bitmap.height();
    try {
        const int workWidth = core::toInt(form.text(Field::Edit1));
        const int workHeight = core::toInt(form.text(Field::Edit2));
        Positions positions;
        positions.longest =
                core::xWordBound(workWidth, width) + 1 + core::yWordBound(workHeight, height);
        positions.total = foreground * positions.longest;
        return positions;
    } catch (const core::Error &) {
        return std::nullopt;
    }
}

} // namespace

ForegroundCounts countForeground(const core::Bitmap &bitmap)
{
    return countAgainst(bitmap, core::backgroundValue(bitmap));
}

std::uint64_t estimateWalkBytes(const core::FormPort &form, const core::CoreState &state,
        int background, std::uint64_t previewBytes)
{
    return estimateWalkBytes(form, state, countAgainst(state.bitmap, background), previewBytes);
}

ListingBound walkListingBound(
        const core::FormPort &form, const core::CoreState &state, const ForegroundCounts &counts)
{
    ListingBound bound;
    auto count = [&bound](const std::string &line) {
        ++bound.lines;
        bound.text += line.size();
        bound.longest = std::max<std::uint64_t>(bound.longest, line.size());
    };
    for (const std::string &line : core::traceHeader(form.text(Field::Edit5)))
        count(line);
    const std::optional<Positions> words = counts.columns && counts.rows
            ? positions(form, state, counts)
            : positionsBound(form, state, counts.total);
    if (!words)
        return bound;
    // Every foreground pixel is written at most once when the search reaches it, and a
    // foreground (0, 0) once more where the walk starts; no other position is written.
    const bool startWritten =
            core::isForeground(core::greyValue(state.bitmap, 0, 0), counts.background);
    const std::uint64_t written = counts.total + (startWritten ? 1 : 0);
    const std::uint64_t wordsText = words->total + (startWritten ? words->longest : 0);
    // Every written position at its most: the travel line, its words alone, and its cutting
    // line, whose depth word is the full-depth word.
    const std::uint64_t travel = core::travelLine(form.text(Field::Edit4)).size();
    const std::uint64_t word = core::fullDepthWord(form.text(Field::Edit3)).size();
    bound.lines += 3 * written;
    bound.text += written * (travel + word + 1) + 2 * wordsText;
    bound.longest = std::max({ bound.longest, travel, word + 1 + words->longest });
    for (const std::string &line : core::footer(form.text(Field::Edit4)))
        count(line);
    return bound;
}

std::uint64_t estimateWalkBytes(const core::FormPort &form, const core::CoreState &state,
        const ForegroundCounts &counts, std::uint64_t previewBytes)
{
    std::uint64_t listed = 0;
    if (form.keepsLines(core::ListBox::ListBox1)) {
        const ListingBound listing = walkListingBound(form, state, counts);
        listed = core::Listing::bytesFor(listing.lines, listing.text, listing.longest);
    }
    return listed + ForegroundIndex::bytesFor(state.bitmap.width(), state.bitmap.height())
            + (counts.total + 1) * bytesPerVisit(counts) + previewBytes;
}

std::uint64_t walkPassBytes(int width, int height)
{
    const std::uint64_t pixels =
            static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t lines =
            static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(height);
    // A count, a machine position and its word for every column and row.
    constexpr std::uint64_t perLine = sizeof(std::uint32_t) + sizeof(double) + sizeof(std::string);
    return ForegroundIndex::bytesFor(width, height) + (pixels + 1) * widestVisitBytes
            + lines * perLine;
}

} // namespace bmptrace
