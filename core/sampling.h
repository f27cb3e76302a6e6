#pragma once

#include "bitmap.h"
#include "extended.h"

#include <cstddef>
#include <vector>

namespace core {

// Grey value of a pixel: the red component of its colour; a position outside the bitmap
// reads as 255.
int greyValue(const Bitmap &bitmap, int column, int row);

// The largest grey value of the bitmap, scanned row by row from pixel (0, 0); 255 for a
// bitmap without pixels (which the loader never makes).
int backgroundValue(const Bitmap &bitmap);

inline bool isForeground(int grey, int background)
{
    return grey != background;
}

// Machine X in mm: (work width / bitmap width) x column, division first, stored as a double.
// A bitmap width of 0 raises the division error.
double machineX(int column, int workWidth, int bitmapWidth);

// Machine Y in mm: work height - (work height / bitmap height) x row; row 0 lies at the work
// height, rows grow downward.
double machineY(int row, int workHeight, int bitmapHeight);

// Machine X of the columns and machine Y of the rows of one bitmap, each mapped the first time
// a pass asks for it and kept: a pass cannot see its fields change, so a column always comes
// with the same work width and a row with the same work height, and the values are exactly
// those of mapping every time. The first mapping raises what machineX or machineY raises; a
// bitmap without pixels still maps column 0 and row 0, to the division error.
class MachineMapping
{
public:
    MachineMapping(int bitmapWidth, int bitmapHeight);

    double x(int column, int workWidth)
    {
        double &x = m_xs[static_cast<std::size_t>(column)];
        if (x != x) // not mapped yet
            x = machineX(column, workWidth, m_width);
        return x;
    }

    double y(int row, int workHeight)
    {
        double &y = m_ys[static_cast<std::size_t>(row)];
        if (y != y)
            y = machineY(row, workHeight, m_height);
        return y;
    }

private:
    int m_width;
    int m_height;
    // NaN until mapped: no mapping gives it, both being finite for every column and row.
    std::vector<double> m_xs;
    std::vector<double> m_ys;
};

// Position tolerance: cutter diameter x 0.25, stored as a double.
double positionTolerance(long double cutterDiameter);

// 1/255 rounded to extended precision, the depth scale of one grey level.
inline const long double greyStep = 1.0L / 255.0L;

// Depth for a factor (a grey value, or the inverted one of the raster): cut depth x (1/255),
// then x factor, in extended precision and never stored as a double. A product beyond the
// long double range raises the overflow error.
inline long double depthFor(int factor, long double cutDepth)
{
    return checkedResult((cutDepth * greyStep) * static_cast<long double>(factor));
}

struct Position
{
    double x = 0.0;
    double y = 0.0;
};

// The move filter with the last emitted position. There is one per process; it starts at
// (0.0, 0.0) and nothing resets it, neither a new generation nor a new bitmap.
class MoveFilter
{
public:
    // Whether (x, y) lies more than the tolerance from the last emitted position along X or
    // along Y (strict on both axes).
    // Changes: when it passes, the last emitted position becomes (x, y).
    bool passes(double x, double y, double tolerance);

    Position lastEmitted() const { return m_last; }

private:
    Position m_last;
};

} // namespace core
