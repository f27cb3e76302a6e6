#include "neighbour_search.h"

#include "core/sampling.h"

#include <array>
#include <cstdint>

namespace bmptrace {

namespace {

struct Offset
{
    int dx;
    int dy;
};

using DirectionTable = std::array<Offset, 8>;

// Clockwise on the screen, starting to the right.
constexpr DirectionTable clockwiseTable{ {
        { +1, 0 },
        { +1, +1 },
        { 0, +1 },
        { -1, +1 },
        { -1, 0 },
        { -1, -1 },
        { 0, -1 },
        { +1, -1 },
} };

// The four diagonals counter-clockwise from down-right, then the four straight neighbours
// counter-clockwise from the right ("45 fokos mozgás").
constexpr DirectionTable diagonalFirstTable{ {
        { +1, +1 },
        { +1, -1 },
        { -1, -1 },
        { -1, +1 },
        { +1, 0 },
        { 0, -1 },
        { -1, 0 },
        { 0, +1 },
} };

// The selection keeps the smallest count below this bound; a count is at most 8.
constexpr int noCount = 10;

// A jump of this squared length (5 pixels) or more needs the tool lifted.
constexpr std::int64_t liftSquaredDistance = 25;

Pixel moved(Pixel pixel, Offset offset)
{
    return { pixel.column + offset.dx, pixel.row + offset.dy };
}

// Positions outside the bitmap are background whatever the background value, so the walk never
// leaves the bitmap and always ends.
bool isForegroundAt(const core::Bitmap &bitmap, Pixel pixel, int background)
{
    return bitmap.contains(pixel.column, pixel.row)
            && core::isForeground(bitmap.red(pixel.column, pixel.row), background);
}

std::int64_t squaredDistance(Pixel a, Pixel b)
{
    const std::int64_t dc = static_cast<std::int64_t>(a.column) - b.column;
    const std::int64_t dr = static_cast<std::int64_t>(a.row) - b.row;
    return dc * dc + dr * dr;
}

} // namespace

SearchResult NeighbourSearch::next(const core::Bitmap &bitmap, const RemainingPixels &remaining,
        Pixel current, int background, bool diagonalFirst, bool followDirection)
{
    const DirectionTable &table = diagonalFirst ? diagonalFirstTable : clockwiseTable;

    // How many foreground pixels surround each foreground candidate; 0 for the others.
    std::array<int, 8> counts{};
    for (int i = 0; i < 8; ++i) {
        const Pixel candidate = moved(current, table[i]);
        if (!isForegroundAt(bitmap, candidate, background))
            continue;
        for (const Offset offset : table)
            if (isForegroundAt(bitmap, moved(candidate, offset), background))
                ++counts[i];
    }

    // The fewest neighbours but at least one, the earliest direction among equals.
    const int previousDirection = m_chosenDirection;
    m_chosenDirection = none;
    int bound = noCount;
    for (int i = 0; i < 8; ++i)
        if (counts[i] != 0 && counts[i] < bound) {
            bound = counts[i];
            m_chosenDirection = i;
        }

    // Direction following prefers going on straight among equally good neighbours.
    if (followDirection && previousDirection >= 0 && previousDirection < none
            && counts[previousDirection] == bound)
        m_chosenDirection = previousDirection;

    SearchResult result;
    if (m_chosenDirection != none) {
        result = { moved(current, table[m_chosenDirection]), true, false };
    } else if (const std::optional<Pixel> nearest = remaining.nearest(current)) {
        result = { *nearest, true, squaredDistance(current, *nearest) >= liftSquaredDistance };
    } else {
        result = { current, false, false };
    }
    m_lift = result.lift;
    return result;
}

} // namespace bmptrace
