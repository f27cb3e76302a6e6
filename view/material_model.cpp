#include "material_model.h"

#include "core/parallel_work.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace view {

namespace {

// The cutter's surface as the model sweeps it, in double precision: its height above the tip
// at a distance from the axis, within the radius.
struct CutterSurface
{
    explicit CutterSurface(const core::Cutter &cutter)
        : shape(cutter.shape()), radius(static_cast<double>(cutter.radius())),
          slope(static_cast<double>(cutter.slope()))
    {
    }

    double height(double distance) const
    {
        switch (shape) {
        case core::CutterShape::Flat:
            return 0;
        case core::CutterShape::Ball:
            return radius - std::sqrt(std::max(radius * radius - distance * distance, 0.0));
        case core::CutterShape::Vee:
            return distance * slope;
        }
        return 0;
    }

    core::CutterShape shape;
    double radius;
    double slope;
};

// The lowest point of the cutting surface above a point of the plane while the cutter's tip
// goes along a straight move. Relative to the move's start the point lies at (ux, uy), the
// move goes (vx, vy, dz). Infinity when the cutter never reaches the point.
//
// At a fraction l of the move the tip stands at z0 + l dz and the point lies d(l) from the
// axis, with d(l)² = h² + c (l - l0)²: c the move's length in the plane squared, l0 the
// fraction of the closest approach, h its distance. The surface's height over the point,
// z0 + l dz + profile(d(l)), is convex in l where d(l) stays within the radius, so its lowest
// value on that stretch of the move lies at the stationary point, or at the stretch's end
// nearest to it.
class LowestSurface
{
public:
    explicit LowestSurface(const core::Cutter &cutter) : m_cutter(cutter) { }

    double radius() const { return m_cutter.radius; }

    double over(double ux, double uy, double vx, double vy, double z0, double dz) const
    {
        const double r2 = m_cutter.radius * m_cutter.radius;
        const double c = vx * vx + vy * vy;
        const double u2 = ux * ux + uy * uy;
        if (c <= 1e-24) { // straight up or down: the lower end is the lowest
            if (u2 > r2)
                return infinity;
            return z0 + std::min(dz, 0.0) + m_cutter.height(std::sqrt(u2));
        }
        const double l0 = (ux * vx + uy * vy) / c;
        const double h2 = std::max(u2 - l0 * l0 * c, 0.0);
        if (h2 > r2)
            return infinity;
        const double rootC = std::sqrt(c);
        const double reach = std::sqrt((r2 - h2) / c); // |l - l0| while within the radius
        const double first = std::max(0.0, l0 - reach);
        const double last = std::min(1.0, l0 + reach);
        if (first > last)
            return infinity;
        double l = 0;
        switch (m_cutter.shape) {
        case core::CutterShape::Flat:
            l = dz > 0 ? first : last;
            break;
        case core::CutterShape::Ball: {
            const double s = -dz / rootC;
            const double t = s * std::sqrt(r2 - h2) / std::sqrt(1 + s * s);
            l = l0 + t / rootC;
            break;
        }
        case core::CutterShape::Vee: {
            const double s =
                    m_cutter.slope > 0 ? -dz / (m_cutter.slope * rootC) : (dz > 0 ? -2.0 : 2.0);
            if (s >= 1)
                l = last; // going down faster than the cone widens
            else if (s <= -1)
                l = first;
            else
                l = l0 + s * std::sqrt(h2) / std::sqrt(1 - s * s) / rootC;
            break;
        }
        }
        l = std::clamp(l, first, last);
        const double offset = l - l0;
        return z0 + l * dz + m_cutter.height(std::sqrt(h2 + c * offset * offset));
    }

private:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    CutterSurface m_cutter;
};

// A move that keeps to one axis of the plane, as nearly all of a raster's do (a row's along X, a
// column's and the steps between rows along Y), worked out as LowestSurface does, line by line
// of cells beside it: a line h off the move's axis sees the cutter within reach over a stretch
// found once, and the stationary point of the surface lies a fixed way along from each cell's
// closest approach, so that where it falls within reach the lowest point costs no root at all.
class AxisSweep
{
public:
    // length: the move along its axis (signed, not 0); z0 and dz: its start and rise.
    AxisSweep(const core::Cutter &cutter, double length, double z0, double dz)
        : m_cutter(cutter), m_length(length), m_absLength(std::fabs(length)), m_z0(z0), m_dz(dz)
    {
    }

    // Lowers the cells of one line h off the move's axis: cell i stands at along + i x step
    // from the move's start along the axis, at cells[i x stride]. Farther than cutting from the
    // move's path (cuttingReach) the surface stays above the stock and nothing is done.
    void lowerLine(float *cells, std::ptrdiff_t stride, double along, double step, int count,
            double h, double cuttingReach) const
    {
        const double r2 = m_cutter.radius * m_cutter.radius;
        const double h2 = h * h;
        if (h > cuttingReach || count <= 0)
            return;
        const double rho = std::sqrt(r2 - h2);
        const double cutting = std::sqrt(cuttingReach * cuttingReach - h2);
        const double low = std::min(0.0, m_length) - cutting;
        const double high = std::max(0.0, m_length) + cutting;
        // Clamped before they become whole numbers: a move far off the grid gives none.
        const double lines = static_cast<double>(count);
        const int first = static_cast<int>(std::clamp(std::ceil((low - along) / step), 0.0, lines));
        const int last =
                static_cast<int>(std::clamp(std::floor((high - along) / step), -1.0, lines - 1));
        const double reach = rho / m_absLength; // of the move, while within the radius
        const double inverse = 1.0 / m_length;
        // Where the stationary point lies from the closest approach, and the surface there.
        double shift = 0;
        double surfaceThere = 0;
        bool stationary = false;
        bool atStart = false; // else at the end, where there is no stationary point
        switch (m_cutter.shape) {
        case core::CutterShape::Flat:
            atStart = m_dz > 0;
            break;
        case core::CutterShape::Ball: {
            const double s = -m_dz / m_absLength;
            const double t = s * rho / std::sqrt(1 + s * s);
            shift = t / m_absLength;
            surfaceThere = m_cutter.radius - std::sqrt(std::max(r2 - h2 - t * t, 0.0));
            stationary = true;
            break;
        }
        case core::CutterShape::Vee: {
            const double s = m_cutter.slope > 0 ? -m_dz / (m_cutter.slope * m_absLength)
                                                : (m_dz > 0 ? -2.0 : 2.0);
            if (s > -1 && s < 1) {
                const double t = s * h / std::sqrt(1 - s * s);
                shift = t / m_absLength;
                surfaceThere = m_cutter.slope * std::sqrt(h2 + t * t);
                stationary = true;
            } else {
                atStart = s <= -1;
            }
            break;
        }
        }
        for (int i = first; i <= last; ++i) {
            const double closest = (along + i * step) * inverse;
            const double from = std::max(0.0, closest - reach);
            const double to = std::min(1.0, closest + reach);
            if (from > to)
                continue;
            double l = stationary ? closest + shift : (atStart ? from : to);
            double z = 0;
            if (stationary && l >= from && l <= to) {
                z = m_z0 + l * m_dz + surfaceThere;
            } else {
                l = std::clamp(l, from, to);
                const double offset = (l - closest) * m_length;
                z = m_z0 + l * m_dz + m_cutter.height(std::sqrt(h2 + offset * offset));
            }
            float &cell = cells[i * stride];
            if (z < cell)
                cell = static_cast<float>(z);
        }
    }

private:
    CutterSurface m_cutter;
    double m_length;
    double m_absLength;
    double m_z0;
    double m_dz;
};

// The cells from first to last along one axis whose points lie within [low, high], mm.
struct CellRange
{
    int first = 0;
    int last = -1;
};

CellRange cellsBetween(double low, double high, double origin, double step, int count)
{
    if (count <= 0 || !(step > 0))
        return {};
    // Clamped before they become whole numbers: a range far off the grid holds no cell.
    const double cells = static_cast<double>(count);
    CellRange range;
    range.first = static_cast<int>(std::clamp(std::ceil((low - origin) / step), 0.0, cells));
    range.last = static_cast<int>(std::clamp(std::floor((high - origin) / step), -1.0, cells - 1));
    return range;
}

} // namespace

double MaterialModel::reachBelowTop(double deepest) const
{
    const double radius = static_cast<double>(m_cutter.radius());
    switch (m_cutter.shape()) {
    case core::CutterShape::Flat:
        return radius;
    case core::CutterShape::Ball:
        // R - sqrt(R² - d²) = deepest
        return deepest >= radius ? radius : std::sqrt(deepest * (2 * radius - deepest));
    case core::CutterShape::Vee: {
        const double slope = static_cast<double>(m_cutter.slope());
        return slope > 0 ? std::min(radius, deepest / slope) : radius;
    }
    }
    return radius;
}

MaterialModel::MaterialModel(const GridShape &grid, const core::Cutter &cutter)
    : m_grid(grid), m_cutter(cutter),
      m_heights(static_cast<std::size_t>(std::max(grid.columns, 0))
                      * static_cast<std::size_t>(std::max(grid.rows, 0)),
              0.0f)
{
}

void MaterialModel::sweepMove(const Move &move, int firstRow, int endRow)
{
    // The stock's top is at Z 0 and the cutting surface nowhere below the tip: a move that stays
    // at or above it cuts nothing, and from farther than where the surface rises by the move's
    // deepest depth it cuts nothing either.
    const double deepest = -std::min(move.z0, move.z1);
    if (!(deepest > 0))
        return;
    const LowestSurface surface(m_cutter);
    const double radius = std::min(surface.radius(), reachBelowTop(deepest));
    const CellRange rows = cellsBetween(std::min(move.y0, move.y1) - radius,
            std::max(move.y0, move.y1) + radius, m_grid.bottom, m_grid.cellHeight, m_grid.rows);
    const CellRange columns = cellsBetween(std::min(move.x0, move.x1) - radius,
            std::max(move.x0, move.x1) + radius, m_grid.left, m_grid.cellWidth, m_grid.columns);
    const double vx = move.x1 - move.x0;
    const double vy = move.y1 - move.y0;
    const double dz = move.z1 - move.z0;
    const int top = std::min(rows.last, endRow - 1);
    const int bottom = std::max(rows.first, firstRow);
    if (vy == 0 && vx != 0) {
        const AxisSweep sweep(m_cutter, vx, move.z0, dz);
        for (int row = bottom; row <= top; ++row)
            sweep.lowerLine(&m_heights[static_cast<std::size_t>(row)
                                    * static_cast<std::size_t>(m_grid.columns)],
                    1, m_grid.left - move.x0, m_grid.cellWidth, m_grid.columns,
                    std::fabs(m_grid.bottom + row * m_grid.cellHeight - move.y0), radius);
        return;
    }
    if (vx == 0 && vy != 0) {
        if (bottom > top)
            return;
        const AxisSweep sweep(m_cutter, vy, move.z0, dz);
        for (int column = columns.first; column <= columns.last; ++column)
            sweep.lowerLine(&m_heights[static_cast<std::size_t>(bottom)
                                            * static_cast<std::size_t>(m_grid.columns)
                                    + static_cast<std::size_t>(column)],
                    m_grid.columns, m_grid.bottom + bottom * m_grid.cellHeight - move.y0,
                    m_grid.cellHeight, top - bottom + 1,
                    std::fabs(m_grid.left + column * m_grid.cellWidth - move.x0), radius);
        return;
    }
    for (int row = bottom; row <= top; ++row) {
        const double uy = m_grid.bottom + row * m_grid.cellHeight - move.y0;
        float *cells = &m_heights[static_cast<std::size_t>(row)
                * static_cast<std::size_t>(m_grid.columns)];
        for (int column = columns.first; column <= columns.last; ++column) {
            const double ux = m_grid.left + column * m_grid.cellWidth - move.x0;
            const double z = surface.over(ux, uy, vx, vy, move.z0, dz);
            if (z < cells[column])
                cells[column] = static_cast<float>(z);
        }
    }
}

bool MaterialModel::sweep(std::span<const ToolPoint> points, const SweepProgress &progress,
        const std::atomic<bool> *cancel, ToolPoint start)
{
    // The moves are taken in chunks; between chunks the sweep tells its progress and looks
    // whether it is to stop. The rows a chunk's moves reach are shared out in bands, one per
    // thread, so that the threads share the work wherever the chunk lies.
    const std::size_t workers = core::workerCount();
    const std::size_t chunk = std::max<std::size_t>(4096, points.size() / 32 + 1);
    const double reach = static_cast<double>(m_cutter.radius());
    ToolPoint from = start;
    for (std::size_t begin = 0; begin < points.size(); begin += chunk) {
        if (cancel && cancel->load())
            return false;
        const std::size_t end = std::min(points.size(), begin + chunk);
        double low = from.y;
        double high = from.y;
        for (std::size_t i = begin; i < end; ++i) {
            low = std::min(low, static_cast<double>(points[i].y));
            high = std::max(high, static_cast<double>(points[i].y));
        }
        const CellRange rows = cellsBetween(
                low - reach, high + reach, m_grid.bottom, m_grid.cellHeight, m_grid.rows);
        const int rowCount = rows.last - rows.first + 1;
        const ToolPoint first = from;
        if (rowCount > 0) {
            const std::size_t bands = std::min(workers, static_cast<std::size_t>(rowCount));
            core::runParts(bands, [&](std::size_t band) {
                const int firstRow = rows.first + static_cast<int>(rowCount * band / bands);
                const int endRow = rows.first + static_cast<int>(rowCount * (band + 1) / bands);
                ToolPoint at = first;
                for (std::size_t i = begin; i < end; ++i) {
                    const ToolPoint &to = points[i];
                    sweepMove({ at.x, at.y, at.z, to.x, to.y, to.z }, firstRow, endRow);
                    at = to;
                }
            });
        }
        from = points[end - 1];
        if (progress)
            progress(static_cast<double>(end) / static_cast<double>(points.size()));
    }
    if (progress && points.empty())
        progress(1.0);
    return true;
}

} // namespace view
