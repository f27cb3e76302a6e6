#include "sampling.h"

#include "extended.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

int greyValue(const Bitmap &bitmap, int column, int row)
{
    if (!bitmap.contains(column, row))
        return 255;
    return bitmap.red(column, row);
}

// (0, 0) only starts the scan: a darker top-left pixel does not hide a lighter one elsewhere.
int backgroundValue(const Bitmap &bitmap)
{
    if (bitmap.width() == 0 || bitmap.height() == 0)
        return 255;
    int maximum = greyValue(bitmap, 0, 0);
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column) {
            const int grey = bitmap.red(column, row);
            if (grey > maximum)
                maximum = grey;
        }
    return maximum;
}

double machineX(int column, int workWidth, int bitmapWidth)
{
    const long double scale = quotient(workWidth, bitmapWidth);
    return stored(scale * static_cast<long double>(column)); // division first, then the column
}

double machineY(int row, int workHeight, int bitmapHeight)
{
    const long double scale = quotient(workHeight, bitmapHeight);
    return stored(static_cast<long double>(workHeight) - (scale * static_cast<long double>(row)));
}

MachineMapping::MachineMapping(int bitmapWidth, int bitmapHeight)
    : m_width(bitmapWidth), m_height(bitmapHeight),
      // One entry at least: a pass maps (0, 0) whatever the size.
      m_xs(static_cast<std::size_t>(std::max(bitmapWidth, 1)),
              std::numeric_limits<double>::quiet_NaN()),
      m_ys(static_cast<std::size_t>(std::max(bitmapHeight, 1)),
              std::numeric_limits<double>::quiet_NaN())
{
}

double positionTolerance(long double cutterDiameter)
{
    return stored(cutterDiameter * 0.25L);
}

bool MoveFilter::passes(double x, double y, double tolerance)
{
    const double dx = stored(std::fabs(static_cast<long double>(m_last.x) - x));
    const double dy = stored(std::fabs(static_cast<long double>(m_last.y) - y));
    if (!(dx > tolerance) && !(dy > tolerance))
        return false;
    m_last = { x, y };
    return true;
}

} // namespace core
