#pragma once

#include "direction_tables.h"

#include "bmptrace/neighbour_search.h"
#include "bmptrace/remaining_pixels.h"
#include "core/bitmap.h"
#include "core/extended.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace testing_support {

// The nearest-pixel scan as it reads when written out over the bitmap alone: the reference
// that the index must match, and the cost the index removes.

// Inside the bitmap a pixel is foreground when its red differs from the background; outside it
// is background.
inline bool literalForeground(const core::Bitmap &bitmap, int column, int row, int background)
{
    return bitmap.contains(column, row) && bitmap.red(column, row) != background;
}

// The jump length as the search computes it: extended precision, stored as a double.
inline double jumpDistance(bmptrace::Pixel from, bmptrace::Pixel to)
{
    const long double dc = std::abs(to.column - from.column);
    const long double dr = std::abs(to.row - from.row);
    return core::stored(std::sqrt((dc * dc) + (dr * dr)));
}

// Rows from 0, columns from 0; a strictly smaller distance replaces the best one (starting at
// 10000, which no bitmap used with it reaches), and the scan ends after the first pixel closer
// than 2; then the lift decision.
inline bmptrace::SearchResult literalScan(
        const core::Bitmap &bitmap, bmptrace::Pixel current, int background)
{
    bmptrace::SearchResult result{ current, false, true };
    double best = 10000.0;
    for (int row = 0; result.lift && row < bitmap.height(); ++row)
        for (int column = 0; result.lift && column < bitmap.width(); ++column) {
            if (!literalForeground(bitmap, column, row, background))
                continue;
            const double distance = jumpDistance(current, { column, row });
            if (distance < best) {
                best = distance;
                result.next = { column, row };
                result.found = true;
                if (distance < 2.0)
                    result.lift = false;
            }
        }
    if (jumpDistance(current, result.next) < 5.0)
        result.lift = false;
    return result;
}

// The whole search step as written, over the bitmap alone (up to 72 pixel reads for the
// neighbour counts), with the literal scan.
class LiteralSearch
{
public:
    bmptrace::SearchResult next(const core::Bitmap &bitmap, bmptrace::Pixel current, int background,
            bool diagonalFirst, bool followDirection)
    {
        const DirectionTable &table = directionTable(diagonalFirst);
        int counts[8] = {};
        for (int i = 0; i < 8; ++i) {
            const int column = current.column + table[i].dx;
            const int row = current.row + table[i].dy;
            if (literalForeground(bitmap, column, row, background))
                for (int j = 0; j < 8; ++j)
                    if (literalForeground(
                                bitmap, column + table[j].dx, row + table[j].dy, background))
                        ++counts[i];
        }
        const int previous = m_chosen;
        m_chosen = 8;
        int bound = 10;
        for (int i = 0; i < 8; ++i)
            if (counts[i] != 0 && counts[i] < bound) {
                bound = counts[i];
                m_chosen = i;
            }
        if (followDirection && previous != 8 && counts[previous] == bound)
            m_chosen = previous;
        if (m_chosen != 8)
            return { { current.column + table[m_chosen].dx, current.row + table[m_chosen].dy },
                true, false };
        return literalScan(bitmap, current, background);
    }

    int chosenDirection() const { return m_chosen; }
    void setChosenDirection(int direction) { m_chosen = direction; }

private:
    int m_chosen = 0;
};

// The literal scan in the index's place: the walk overwrites reached pixels in the bitmap
// itself, so the bitmap is the whole record and erasing needs nothing.
class LiteralScan : public bmptrace::RemainingPixels
{
public:
    // From RemainingPixels
    void rebuild(const core::Bitmap &bitmap, int background) override
    {
        m_bitmap = &bitmap;
        m_background = background;
    }
    void erase(bmptrace::Pixel) override { }
    std::optional<bmptrace::Pixel> nearest(bmptrace::Pixel from) const override
    {
        const bmptrace::SearchResult result = literalScan(*m_bitmap, from, m_background);
        if (!result.found)
            return std::nullopt;
        return result.next;
    }

private:
    const core::Bitmap *m_bitmap = nullptr;
    int m_background = 255;
};

} // namespace testing_support
