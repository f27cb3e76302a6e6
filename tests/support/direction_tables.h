#pragma once

#include <array>

namespace testing_support {

// The eight neighbours in the order the search tries them, written out here apart from the
// walk's own tables so that the tests hold the walk to them.
struct Offset
{
    int dx;
    int dy;
};

using DirectionTable = std::array<Offset, 8>;

// Clockwise on the screen, starting to the right.
inline constexpr DirectionTable clockwiseOffsets{ { { +1, 0 }, { +1, +1 }, { 0, +1 }, { -1, +1 },
        { -1, 0 }, { -1, -1 }, { 0, -1 }, { +1, -1 } } };

// CheckBox1 ("45 fokos mozgás"): the four diagonals counter-clockwise from down-right, then the
// four straight neighbours counter-clockwise from the right.
inline constexpr DirectionTable diagonalFirstOffsets{ { { +1, +1 }, { +1, -1 }, { -1, -1 },
        { -1, +1 }, { +1, 0 }, { 0, -1 }, { -1, 0 }, { 0, +1 } } };

inline const DirectionTable &directionTable(bool diagonalFirst)
{
    return diagonalFirst ? diagonalFirstOffsets : clockwiseOffsets;
}

} // namespace testing_support
