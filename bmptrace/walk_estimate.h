#pragma once

#include "core/core_state.h"
#include "core/form_port.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace bmptrace {

// What a walk needs to know of the bitmap before it begins, counted in one pass that reads the
// bitmap only: its background value and its foreground pixels, in all and (where the counts
// fit) per column and per row.
struct ForegroundCounts
{
    int background = 255;
    std::uint64_t total = 0;
    // How many colours the walk may find in the pixels it overwrites (those of the foreground,
    // of pixel (0, 0) and the background's), counted up to one past paletteColours.
    std::uint32_t colours = 0;
    std::optional<std::vector<std::uint32_t>> columns;
    std::optional<std::vector<std::uint32_t>> rows;
};
ForegroundCounts countForeground(const core::Bitmap &bitmap);

// At most what a walk of the current bitmap against the counts' background value writes into
// the program listing: its lines (three for each written position: the lift lines and the
// cutting line, with the lengths of its own position words), their text bytes and the longest
// line. A work size that does not convert stops the walk before its first line, and so the
// bound. Changes nothing.
struct ListingBound
{
    std::uint64_t lines = 0;
    std::uint64_t text = 0;
    std::uint64_t longest = 0;
};
ListingBound walkListingBound(
        const core::FormPort &form, const core::CoreState &state, const ForegroundCounts &counts);

// At most the bytes that a walk of the current bitmap against the background value allocates:
// the program listing (walkListingBound) where the form keeps its lines, the set of remaining
// pixels, the record of overwritten pixels and what the preview needs to draw (previewBytes).
// Changes nothing.
std::uint64_t estimateWalkBytes(const core::FormPort &form, const core::CoreState &state,
        const ForegroundCounts &counts, std::uint64_t previewBytes);
// The same, counting first.
std::uint64_t estimateWalkBytes(const core::FormPort &form, const core::CoreState &state,
        int background, std::uint64_t previewBytes);

// What the walk records for every visit, so that a failed one can be undone: the pixel (its
// place in the bitmap) and the colour it had, as one byte of a palette when there are at most
// paletteColours colours to record (a greyscale image has at most 256), else whole.
constexpr std::uint32_t paletteColours = 256; // ColourPalette::capacity
constexpr std::uint64_t paletteVisitBytes = 4 + 1;
constexpr std::uint64_t widestVisitBytes = 4 + 4; // with more colours than a palette holds
constexpr std::uint64_t bytesPerVisit(const ForegroundCounts &counts)
{
    return counts.colours <= paletteColours ? paletteVisitBytes : widestVisitBytes;
}

// At most what a walk holds besides the bitmap when its listing streams, for a bitmap of width
// x height whatever its pixels: the set of remaining pixels, the record of overwritten pixels
// with every pixel foreground and of any colour, and the counts and words per column and row.
// Told before the bitmap is loaded.
std::uint64_t walkPassBytes(int width, int height);

} // namespace bmptrace
