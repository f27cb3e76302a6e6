#include "neighbour_search.h"

#include "core/sampling.h"

#include <algorithm>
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

// The foreground of the 5 x 5 block centred on a pixel, which holds every candidate and every
// neighbour of a candidate: bit (dy + 2) * 5 + (dx + 2) is the pixel at offset (dx, dy).
using Block = std::uint32_t;

constexpr int blockBit(int dx, int dy)
{
    return (dy + 2) * 5 + (dx + 2);
}

// What the choice needs of the candidate in one direction: its bit in the block and the bits
// of its eight neighbours.
struct Candidate
{
    Block bit;
    Block neighbours;
};

constexpr std::array<Candidate, 8> candidatesOf(const DirectionTable &table)
{
    std::array<Candidate, 8> candidates{};
    for (int i = 0; i < 8; ++i) {
        const Offset offset = table[i];
        Block neighbours = 0;
        for (int ny = -1; ny <= 1; ++ny)
            for (int nx = -1; nx <= 1; ++nx)
                if (nx != 0 || ny != 0)
                    neighbours |= Block(1) << blockBit(offset.dx + nx, offset.dy + ny);
        candidates[i] = { Block(1) << blockBit(offset.dx, offset.dy), neighbours };
    }
    return candidates;
}

constexpr std::array<Candidate, 8> clockwiseCandidates = candidatesOf(clockwiseTable);
constexpr std::array<Candidate, 8> diagonalFirstCandidates = candidatesOf(diagonalFirstTable);

// The number of bits set, without a call where the target has no instruction for it.
constexpr int bitCount(Block bits)
{
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    return static_cast<int>((((bits + (bits >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

Block foregroundBlock(const core::Bitmap &bitmap, Pixel centre, int background)
{
    Block block = 0;
    if (centre.column >= 2 && centre.row >= 2 && centre.column + 2 < bitmap.width()
            && centre.row + 2 < bitmap.height()) {
        // Wholly inside: the rows are read straight, without a bounds test per pixel.
        const std::size_t width = static_cast<std::size_t>(bitmap.width());
        const core::Colour *top = bitmap.data() + (static_cast<std::size_t>(centre.row) - 2) * width
                + (static_cast<std::size_t>(centre.column) - 2);
        for (int r = 0; r < 5; ++r) {
            const core::Colour *row = top + static_cast<std::size_t>(r) * width;
            for (int c = 0; c < 5; ++c)
                block |= Block(core::isForeground(core::redOf(row[c]), background)) << (r * 5 + c);
        }
        return block;
    }
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (isForegroundAt(bitmap, { centre.column + dx, centre.row + dy }, background))
                block |= Block(1) << blockBit(dx, dy);
    return block;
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
    const Block block = foregroundBlock(bitmap, current, background);
    const std::array<Candidate, 8> &candidates =
            diagonalFirst ? diagonalFirstCandidates : clockwiseCandidates;
    std::array<int, 8> counts{};
    for (int i = 0; i < 8; ++i)
        counts[i] = (block & candidates[i].bit) ? bitCount(block & candidates[i].neighbours) : 0;

    // The fewest neighbours but at least one, the earliest direction among equals: the smallest
    // of count x 16 + direction over the counts that are not 0, found without a branch per
    // direction (on a noisy drawing they would be guesses). Nothing qualifying leaves the
    // direction none and the bound noCount.
    const int previousDirection = m_chosenDirection;
    constexpr int nothing = noCount * 16 + none;
    int best = nothing;
    for (int i = 0; i < 8; ++i)
        best = std::min(best, counts[i] != 0 ? counts[i] * 16 + i : nothing);
    m_chosenDirection = best % 16;
    const int bound = best / 16;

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
