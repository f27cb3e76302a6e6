#include "carving.h"

#include "core/memory_budget.h"
#include "core/parallel_work.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace view {

namespace {

// The lamp stands up and to the upper left of the work, (-1, 1, 1.5) in X, Y and Z.
constexpr double lampX = -1;
constexpr double lampY = 1;
constexpr double lampZ = 1.5;
const double lampLength = std::sqrt(lampX * lampX + lampY * lampY + lampZ * lampZ);

// Consecutive moves whose reach one box of Y gives.
constexpr std::size_t runLength = 256;

// The coarsest level has at most this many cells along its longer side.
constexpr int coarsestCells = 64;

// Calls work(first, end) for bands of rows from 0 to rows, on every core.
template <typename Work> void forRowBands(int rows, Work &&work)
{
    const std::size_t parts =
            std::min(core::workerCount(), static_cast<std::size_t>(std::max(rows, 1)));
    core::runParts(parts, [&](std::size_t part) {
        const int first = static_cast<int>(static_cast<std::size_t>(rows) * part / parts);
        const int end = static_cast<int>(static_cast<std::size_t>(rows) * (part + 1) / parts);
        work(first, end);
    });
}

} // namespace

Carving::Carving(const GridShape &grid, double deepest, double exaggeration)
    : m_grid(grid), m_deepest(std::max(deepest, 0.0)),
      m_step(m_deepest > 0 ? m_deepest / depthSteps : 1.0), m_exaggeration(exaggeration)
{
    int columns = std::max(grid.columns, 0);
    int rows = std::max(grid.rows, 0);
    for (;;) {
        Level level;
        level.columns = columns;
        level.rows = rows;
        const std::size_t cells =
                static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
        level.depths.assign(cells, 0);
        if (!m_levels.empty())
            level.lights.assign(cells, static_cast<std::uint8_t>(flatLight));
        m_levels.push_back(std::move(level));
        if (std::max(columns, rows) <= coarsestCells)
            break;
        columns = (columns + 1) / 2;
        rows = (rows + 1) / 2;
    }
}

std::size_t Carving::bytesFor(const GridShape &grid)
{
    const std::size_t cells = static_cast<std::size_t>(std::max(grid.columns, 0))
            * static_cast<std::size_t>(std::max(grid.rows, 0));
    // Two bytes a cell at the finest level; three at the others, a third of it together.
    return 2 * cells + cells + 4096;
}

std::size_t Carving::memoryBytes() const
{
    std::size_t bytes = sizeof(*this);
    for (const Level &level : m_levels)
        bytes += level.depths.capacity() * sizeof(std::uint16_t) + level.lights.capacity();
    return bytes;
}

int Carving::lightOfFinest(int column, int row) const
{
    const Level &finest = m_levels.front();
    const auto height = [&](int c, int r) {
        c = std::clamp(c, 0, finest.columns - 1);
        r = std::clamp(r, 0, finest.rows - 1);
        return -static_cast<double>(depthStep(0, c, r)) * m_step;
    };
    // The slope of the surface, as steep as the lamp shows it; the rows go up the work.
    const double dx = m_exaggeration * (height(column + 1, row) - height(column - 1, row))
            / (2 * m_grid.cellWidth);
    const double dy = m_exaggeration * (height(column, row + 1) - height(column, row - 1))
            / (2 * m_grid.cellHeight);
    // The normal (-dx, -dy, 1) against the lamp's direction.
    const double facing =
            (-dx * lampX - dy * lampY + lampZ) / (std::sqrt(dx * dx + dy * dy + 1) * lampLength);
    const double flat = lampZ / lampLength;
    return static_cast<int>(std::lround(std::clamp(flatLight * facing / flat, 0.0, 255.0)));
}

int Carving::light(int level, int column, int row) const
{
    if (level == 0)
        return lightOfFinest(column, row);
    const Level &l = m_levels[static_cast<std::size_t>(level)];
    return l.lights[static_cast<std::size_t>(row) * static_cast<std::size_t>(l.columns)
            + static_cast<std::size_t>(column)];
}

double Carving::depthAt(double x, double y) const
{
    const double column = std::round((x - m_grid.left) / m_grid.cellWidth);
    const double row = std::round((y - m_grid.bottom) / m_grid.cellHeight);
    if (!(column >= 0 && column < m_grid.columns && row >= 0 && row < m_grid.rows))
        return 0;
    return depth(0, static_cast<int>(column), static_cast<int>(row));
}

void Carving::takeRows(const MaterialModel &band, int firstRow)
{
    Level &finest = m_levels.front();
    const int rows = std::min(band.grid().rows, finest.rows - firstRow);
    const int columns = std::min(band.grid().columns, finest.columns);
    forRowBands(rows, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            std::uint16_t *cells = &finest.depths[static_cast<std::size_t>(firstRow + r)
                    * static_cast<std::size_t>(finest.columns)];
            for (int c = 0; c < columns; ++c) {
                const double depth = -static_cast<double>(band.height(c, r));
                cells[c] = depth > 0 ? static_cast<std::uint16_t>(
                                   std::min<long>(std::lround(depth / m_step), depthSteps))
                                     : 0;
            }
        }
    });
}

void Carving::finish()
{
    for (std::size_t index = 1; index < m_levels.size(); ++index) {
        const Level &below = m_levels[index - 1];
        Level &level = m_levels[index];
        const int fromLevel = static_cast<int>(index - 1);
        forRowBands(level.rows, [&](int first, int end) {
            for (int r = first; r < end; ++r)
                for (int c = 0; c < level.columns; ++c) {
                    long depths = 0;
                    int lights = 0;
                    int count = 0;
                    for (int dr = 0; dr < 2; ++dr)
                        for (int dc = 0; dc < 2; ++dc) {
                            const int bc = 2 * c + dc;
                            const int br = 2 * r + dr;
                            if (bc >= below.columns || br >= below.rows)
                                continue;
                            depths += depthStep(fromLevel, bc, br);
                            lights += light(fromLevel, bc, br);
                            ++count;
                        }
                    const std::size_t cell =
                            static_cast<std::size_t>(r) * static_cast<std::size_t>(level.columns)
                            + static_cast<std::size_t>(c);
                    level.depths[cell] = static_cast<std::uint16_t>((depths + count / 2) / count);
                    level.lights[cell] = static_cast<std::uint8_t>((lights + count / 2) / count);
                }
        });
    }
}

std::optional<double> positionPitch(const Toolpath &toolpath)
{
    // Distances to ten nanometres, from at most some hundred thousand moves spread over the
    // program.
    const std::vector<ToolPoint> &points = toolpath.points();
    const std::size_t every = std::max<std::size_t>(1, points.size() / 100000);
    std::unordered_map<long long, std::size_t> counts;
    std::size_t sampled = 0;
    for (std::size_t i = 1; i < points.size(); i += every) {
        for (const double distance :
                { std::fabs(static_cast<double>(points[i].x - points[i - 1].x)),
                        std::fabs(static_cast<double>(points[i].y - points[i - 1].y)) }) {
            const long long key = std::llround(distance * 1e5);
            if (key > 0) {
                ++counts[key];
                ++sampled;
            }
        }
    }
    long long best = 0;
    std::size_t bestCount = 0;
    for (const auto &[key, count] : counts)
        if (count > bestCount || (count == bestCount && key < best)) {
            best = key;
            bestCount = count;
        }
    // A tenth of the distances at least, so that one stands out.
    if (bestCount == 0 || bestCount * 10 < sampled)
        return std::nullopt;
    return static_cast<double>(best) / 1e5;
}

GridShape carvingGrid(const Toolpath &toolpath, const core::Cutter &cutter, double cellWidth,
        double cellHeight, std::size_t mostCells)
{
    const std::vector<ToolPoint> &points = toolpath.points();
    const double radius = static_cast<double>(cutter.radius());
    double minX = 0, maxX = 0, minY = 0, maxY = 0; // the start, X 0 Y 0
    ToolPoint from{ 0, 0, 0, MoveKind::Travel };
    for (const ToolPoint &to : points) {
        minX = std::min<double>(minX, to.x);
        maxX = std::max<double>(maxX, to.x);
        minY = std::min<double>(minY, to.y);
        maxY = std::max<double>(maxY, to.y);
        // A move that dips below the stock reaches its cutter's radius around its path.
        if (std::min(from.z, to.z) < 0)
            for (const ToolPoint *end : { static_cast<const ToolPoint *>(&from), &to }) {
                minX = std::min(minX, end->x - radius);
                maxX = std::max(maxX, end->x + radius);
                minY = std::min(minY, end->y - radius);
                maxY = std::max(maxY, end->y + radius);
            }
        from = to;
    }
    if (!(cellWidth > 0) || !(cellHeight > 0))
        cellWidth = cellHeight = std::max({ maxX - minX, maxY - minY, 1e-3 }) / 2000;
    for (;;) {
        GridShape grid;
        // One cell more at each side, so that the rim of the cut lies inside.
        const double left = (std::floor(minX / cellWidth) - 1) * cellWidth;
        const double bottom = (std::floor(minY / cellHeight) - 1) * cellHeight;
        const double columns = std::ceil((maxX - left) / cellWidth) + 2;
        const double rows = std::ceil((maxY - bottom) / cellHeight) + 2;
        if (columns * rows <= static_cast<double>(mostCells)) {
            grid.left = left;
            grid.bottom = bottom;
            grid.cellWidth = cellWidth;
            grid.cellHeight = cellHeight;
            grid.columns = static_cast<int>(columns);
            grid.rows = static_cast<int>(rows);
            return grid;
        }
        // Coarser by a whole step, so that the positions on the finer grid stay on this one.
        const double factor = std::ceil(std::sqrt(columns * rows / static_cast<double>(mostCells)));
        cellWidth *= std::max(factor, 2.0);
        cellHeight *= std::max(factor, 2.0);
    }
}

GridShape defaultCarvingGrid(const Toolpath &toolpath, const core::Cutter &cutter,
        std::optional<double> pitchX, std::optional<double> pitchY)
{
    if (!pitchX || !pitchY) {
        const std::optional<double> pitch = positionPitch(toolpath);
        pitchX = pitchX.value_or(pitch.value_or(0));
        pitchY = pitchY.value_or(pitch.value_or(0));
    }
    return carvingGrid(toolpath, cutter, *pitchX / 4, *pitchY / 4, mostCarvingCells);
}

std::unique_ptr<Carving> carve(const Toolpath &toolpath, const core::Cutter &cutter,
        const GridShape &grid, const SweepProgress &progress, const std::atomic<bool> *cancel,
        std::size_t cellsInBand)
{
    const std::vector<ToolPoint> &points = toolpath.points();
    const std::size_t rowsPerBand = std::max<std::size_t>(
            1, cellsInBand / static_cast<std::size_t>(std::max(grid.columns, 1)));
    const std::size_t bandRows =
            std::min(rowsPerBand, static_cast<std::size_t>(std::max(grid.rows, 0)));
    core::requireMemory(Carving::bytesFor(grid)
            + bandRows * static_cast<std::size_t>(std::max(grid.columns, 0)) * sizeof(float));

    double deepest = 0;
    for (const ToolPoint &point : points)
        deepest = std::max(deepest, -static_cast<double>(point.z));
    const double longer = std::max(grid.columns * grid.cellWidth, grid.rows * grid.cellHeight);
    // Deep enough to be seen on the whole work: the relief as if its depth were a fiftieth of
    // the work's longer side, but never flatter than it is nor more than fifty times as steep.
    const double exaggeration = deepest > 0 ? std::clamp(longer / 50 / deepest, 1.0, 50.0) : 1.0;
    auto carving = std::make_unique<Carving>(grid, deepest, exaggeration);

    // The reach in Y of runs of moves, each from where the move before it ended.
    struct Run
    {
        float low, high;
    };
    std::vector<Run> runs;
    runs.reserve(points.size() / runLength + 1);
    for (std::size_t first = 0; first < points.size(); first += runLength) {
        float low = first == 0 ? 0.0f : points[first - 1].y;
        float high = low;
        const std::size_t end = std::min(points.size(), first + runLength);
        for (std::size_t i = first; i < end; ++i) {
            low = std::min(low, points[i].y);
            high = std::max(high, points[i].y);
        }
        runs.push_back({ low, high });
    }

    // The moves of each band, as spans of consecutive runs that reach it.
    struct Span
    {
        std::size_t first, end;
    };
    const double radius = static_cast<double>(cutter.radius()) + grid.cellHeight;
    static constexpr std::size_t sweptTogether = 4096;
    std::vector<std::vector<Span>> bands;
    std::size_t total = 0;
    for (int firstRow = 0; firstRow < grid.rows; firstRow += static_cast<int>(rowsPerBand)) {
        const int endRow = std::min(grid.rows, firstRow + static_cast<int>(rowsPerBand));
        const double low = grid.bottom + firstRow * grid.cellHeight - radius;
        const double high = grid.bottom + (endRow - 1) * grid.cellHeight + radius;
        std::vector<Span> spans;
        for (std::size_t run = 0; run < runs.size(); ++run) {
            if (runs[run].high < low || runs[run].low > high)
                continue;
            const std::size_t first = run * runLength;
            const std::size_t end = std::min(points.size(), first + runLength);
            // A short gap is swept with its span: its moves reach no cell of the band, and a
            // sweep of its own would start the threads again for a few moves.
            if (!spans.empty() && first - spans.back().end < sweptTogether)
                spans.back().end = end;
            else
                spans.push_back({ first, end });
        }
        for (const Span &span : spans)
            total += span.end - span.first;
        bands.push_back(std::move(spans));
    }

    std::size_t done = 0;
    for (std::size_t band = 0; band < bands.size(); ++band) {
        if (cancel && cancel->load())
            return nullptr;
        const int firstRow = static_cast<int>(band * rowsPerBand);
        GridShape rows = grid;
        rows.bottom = grid.bottom + firstRow * grid.cellHeight;
        rows.rows = std::min(grid.rows - firstRow, static_cast<int>(rowsPerBand));
        MaterialModel model(rows, cutter);
        for (const Span &span : bands[band]) {
            const std::size_t length = span.end - span.first;
            const ToolPoint start = span.first == 0 ? ToolPoint{ 0, 0, 0, MoveKind::Travel }
                                                    : points[span.first - 1];
            const SweepProgress partly = [&](double share) {
                if (progress && total > 0)
                    progress((static_cast<double>(done) + share * static_cast<double>(length))
                            / static_cast<double>(total));
            };
            if (!model.sweep(std::span(points).subspan(span.first, length), partly, cancel, start))
                return nullptr;
            done += length;
        }
        carving->takeRows(model, firstRow);
    }
    if (cancel && cancel->load())
        return nullptr;
    carving->finish();
    if (progress)
        progress(1.0);
    return carving;
}

} // namespace view
