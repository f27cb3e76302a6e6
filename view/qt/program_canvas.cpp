/*
 * Draws a tool program's moves into a pyramid of rasters and shows these, the single moves or the
 * carving in a widget that zooms and pans. The picture's constructor boxes the moves in runs and
 * allocates the levels empty; later steps of bounded work fill them. A paint turns the visible
 * area into machine coordinates, asks for the runs that meet it, and draws lines while they hold
 * few moves, a raster level otherwise. Raster paints start a chain of zero timers that goes on
 * until the levels are whole. Scale and offset alone tie machine to screen, so zooming, dragging
 * and fitting only change those two and ask for a repaint.
 */
#include "program_canvas.h"

#include "view/carving.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace view {

namespace {

// The depth ramp, shallow to deep: light yellow through green and blue to dark violet.
constexpr std::array<std::array<int, 3>, 5> ramp{ {
        { 240, 200, 20 },
        { 120, 190, 60 },
        { 30, 150, 140 },
        { 40, 80, 170 },
        { 70, 10, 100 },
} };

} // namespace

ToolpathPicture::ToolpathPicture(std::shared_ptr<const Toolpath> toolpath)
    : m_toolpath(std::move(toolpath))
{
    double minX = 0, maxX = 0, minY = 0, maxY = 0; // the start, X 0 Y 0, is part of the work
    const std::vector<ToolPoint> &points = m_toolpath->points();
    m_runBoxes.reserve(points.size() / runLength + 1);
    for (std::size_t first = 0; first < points.size(); first += runLength) {
        // A run's box begins at the start of its first move, which is the end of the run before.
        // Without that point a long move into the run could cross the view while its box lay
        // outside, and runsIn would leave it out.
        const QPointF start = moveStart(first);
        double runMinX = start.x(), runMaxX = start.x(), runMinY = start.y(), runMaxY = start.y();
        const std::size_t end = std::min(points.size(), first + runLength);
        for (std::size_t i = first; i < end; ++i) {
            runMinX = std::min<double>(runMinX, points[i].x);
            runMaxX = std::max<double>(runMaxX, points[i].x);
            runMinY = std::min<double>(runMinY, points[i].y);
            runMaxY = std::max<double>(runMaxY, points[i].y);
        }
        m_runBoxes.emplace_back(QPointF(runMinX, runMinY), QPointF(runMaxX, runMaxY));
        minX = std::min(minX, runMinX);
        maxX = std::max(maxX, runMaxX);
        minY = std::min(minY, runMinY);
        maxY = std::max(maxY, runMaxY);
    }
    // A program that moves along a line or not at all still gets an area to show.
    if (maxX - minX < 1e-3) {
        minX -= 0.5;
        maxX += 0.5;
    }
    if (maxY - minY < 1e-3) {
        minY -= 0.5;
        maxY += 0.5;
    }
    // Y grows upwards here, so the rectangle's top() is the smallest Y and its bottom() the
    // largest. The code below that takes top and bottom of machine rectangles relies on this.
    m_extent = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
    // The table covers whatever an 8-bit class can hold, so drawOn can index it unchecked. It is
    // premultiplied because the level images are, and the pixels are written straight from it.
    for (int i = 0; i < 256; ++i)
        m_colours[static_cast<std::size_t>(i)] =
                qPremultiply(classColour(std::min(i, firstCutClass + cutClasses - 1)).rgba());
    // Must follow the extent: the cell size is a share of its longer side, which the widening
    // above keeps from being zero.
    makeLevels();
}

// Scales the depth linearly between the program's shallowest and deepest cut and clamps it there.
// With cuts from 1 to 5 mm, a depth of 3 gives the share 0.5, 0.5 * 253 rounds to 127, and the
// class is 129.
int ToolpathPicture::depthClass(double depth) const
{
    const ProgramFigures &figures = m_toolpath->figures();
    const double range = figures.deepestCut - figures.shallowestCut;
    // With a single depth there is no range to divide by, so its cuts take the deepest class.
    if (!(range > 0))
        return firstCutClass + cutClasses - 1;
    const double share = std::clamp((depth - figures.shallowestCut) / range, 0.0, 1.0);
    return firstCutClass + static_cast<int>(std::lround(share * (cutClasses - 1)));
}

// Blends linearly between the two ramp entries around the class. Class 2 gives the first entry;
// class 255 has position 4, which becomes low 3 with t 1, the last entry exactly.
QColor ToolpathPicture::classColour(int colourClass)
{
    if (colourClass == 0)
        return Qt::transparent;
    if (colourClass == 1)
        return travelColour();
    const double share = static_cast<double>(colourClass - firstCutClass) / (cutClasses - 1);
    const double position = share * (ramp.size() - 1);
    // Held to the last entry but one, since the blend also reads low + 1.
    const std::size_t low =
            std::min<std::size_t>(static_cast<std::size_t>(position), ramp.size() - 2);
    const double t = position - static_cast<double>(low);
    auto channel = [&](int c) {
        return static_cast<int>(std::lround(ramp[low][c] + t * (ramp[low + 1][c] - ramp[low][c])));
    };
    return { channel(0), channel(1), channel(2) };
}

QColor ToolpathPicture::depthColour(double depth) const
{
    return classColour(depthClass(depth));
}

// A point stores only where its move ends, so the start comes from the point before. An index
// equal to the number of points is valid too and gives the end of the program.
QPointF ToolpathPicture::moveStart(std::size_t index) const
{
    if (index == 0)
        return { 0, 0 };
    const ToolPoint &before = m_toolpath->points()[index - 1];
    return { before.x, before.y };
}

namespace {

// Calls mark(column, row, weight) for the cells along a straight line between two points given
// in cells (never negative), one cell per step along its longer axis, weight the length of the
// line a cell stands for (ToolpathPicture::wholeCell for a cell's side, at least 1); with
// dashed, only those of its dashes, three cells drawn and three left out, the dash phase
// running on from line to line. Gives the cells visited.
template <typename Mark>
std::size_t walkCells(
        double c0, double r0, double c1, double r1, bool dashed, long long &phase, Mark &&mark)
{
    // From (0.5, 0.5) to (4.5, 2.5) the longer axis gives 4 steps of 1 column and 0.5 rows,
    // marking (0,0), (1,1), (2,1), (3,2) and (4,2), both ends included. The weight is 64 * 4.47 /
    // 5, rounded to 57.
    const double steps = std::ceil(std::max(std::abs(c1 - c0), std::abs(r1 - r0)));
    const auto count = static_cast<long long>(steps);
    // Two equal points give no steps: the division is avoided and the one cell is still visited.
    const double perStep = count == 0 ? 0.0 : 1.0 / steps;
    const double columnStep = (c1 - c0) * perStep;
    const double rowStep = (r1 - r0) * perStep;
    const double length = std::hypot(c1 - c0, r1 - r0);
    // The lower bound lets a plunge, whose length in the plane is 0, still count in a cell's mean;
    // the upper keeps a long diagonal, with more than a cell's side of line per step, from
    // outweighing a straight cut.
    const auto weight = static_cast<std::uint16_t>(std::clamp<long>(
            std::lround(ToolpathPicture::wholeCell * length / static_cast<double>(count + 1)), 1,
            ToolpathPicture::wholeCell));
    for (long long k = 0; k <= count; ++k) {
        if (dashed && (phase + k) % 6 >= 3)
            continue;
        const auto at = static_cast<double>(k);
        // The cast cuts towards zero, which finds the right cell only because the positions are
        // not negative.
        mark(static_cast<int>(c0 + at * columnStep), static_cast<int>(r0 + at * rowStep), weight);
    }
    // Advances by count, not by the count + 1 cells visited, because the last cell of this line is
    // the first of the next. A line that isn't dashed sets the phase back, so travel after a cut
    // starts with a fresh dash.
    phase = dashed ? phase + count : 0;
    return static_cast<std::size_t>(count) + 1;
}

} // namespace

// Chooses the cell size and the grid's corner, then allocates the whole pyramid. The corner is
// shared by all levels; only the cell size doubles from one to the next.
void ToolpathPicture::makeLevels()
{
    const double longer = std::max(m_extent.width(), m_extent.height());
    m_cellSize = longer / finestCells;
    // The extra column takes positions on the far edge: a width of exactly 2048 cells puts them at
    // index 2048, which needs 2049 columns.
    int columns = static_cast<int>(std::ceil(m_extent.width() / m_cellSize)) + 1;
    int rows = static_cast<int>(std::ceil(m_extent.height() / m_cellSize)) + 1;
    m_rasterOrigin = QPointF(m_extent.left(), m_extent.top() + rows * m_cellSize);
    // A program whose positions stand at a pitch (a raster's pixels, a drawing's steps): cells
    // of whole pitches, their edges half a pitch off the positions, so that rows of moves a
    // pitch apart never leave a row of cells between them empty nor fall on an edge.
    const std::optional<double> pitch = positionPitch(*m_toolpath);
    if (pitch && *pitch <= longer / 64) {
        // The cell is the smallest whole number of pitches that keeps to about finestCells. A side
        // of 500 mm at a pitch of 0.1 mm needs 2.44 pitches, so 3, a cell of 0.3 mm; a side of 100
        // mm needs 0.49, so one pitch. The small subtraction keeps rounding noise above a whole
        // number from adding a pitch.
        m_cellSize = *pitch * std::max(1.0, std::ceil(longer / finestCells / *pitch - 1e-9));
        const double half = *pitch / 2;
        // Moves the corner outwards to a grid line shifted by half a pitch. With pitch and cell
        // 0.1 and the extent's left at 0, the corner lies at -0.05 and position 0 falls in the
        // middle of the first cell.
        const double left = std::floor((m_extent.left() + half) / m_cellSize) * m_cellSize - half;
        const double top = std::ceil((m_extent.bottom() + half) / m_cellSize) * m_cellSize - half;
        columns = static_cast<int>(std::ceil((m_extent.right() - left) / m_cellSize)) + 1;
        rows = static_cast<int>(std::ceil((top - m_extent.top()) / m_cellSize)) + 1;
        m_rasterOrigin = QPointF(left, top);
    }
    // Each level half the size of the one below, down to about 64 cells along the longer side.
    for (;;) {
        Level level;
        level.columns = columns;
        level.rows = rows;
        // This level is not in the list yet, so levels() is its own index.
        level.cellSize = cellSize(levels());
        // Widened before the multiplication, so that the product is not formed as an int.
        level.cells.assign(static_cast<std::size_t>(columns) * rows, 0);
        level.weights.assign(static_cast<std::size_t>(columns) * rows, 0);
        level.image = QImage(columns, rows, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation by being null, not by throwing; this turns it into
        // the same exception the vectors give.
        if (level.image.isNull())
            throw std::bad_alloc();
        level.image.fill(Qt::transparent);
        // Moving the level into the list keeps the image's buffer, so this pointer stays valid.
        // Writes through it do not detach, so a plain copy of the image made elsewhere would share
        // later changes; a lasting picture needs a deep copy.
        level.pixels = reinterpret_cast<QRgb *>(level.image.bits());
        level.pixelsPerRow = level.image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        m_levels.push_back(std::move(level));
        if (std::max(columns, rows) <= 64)
            break;
        // Rounding up keeps an odd last column or row covered and never reaches 0. A side of 2049
        // gives 1025, 513, 257, 129, 65 and 33, seven levels in all.
        columns = (columns + 1) / 2;
        rows = (rows + 1) / 2;
    }
}

// Resumes at level.next and works from the moves themselves, not from a finer level, so levels can
// be filled in any order. The method is const but changes the level without a lock, so no other
// thread may draw or read the levels meanwhile.
std::size_t ToolpathPicture::drawOn(Level &level, std::size_t work) const
{
    const std::vector<ToolPoint> &points = m_toolpath->points();
    // A cell shows the mean depth class of the cuts through it, each weighed by the length of
    // it the cell stands for; cuts hide travel.
    auto mark = [&level, this](
                        int column, int row, std::uint8_t colourClass, std::uint16_t weight) {
        const std::size_t cell = static_cast<std::size_t>(row) * level.columns + column;
        std::uint8_t &shown = level.cells[cell];
        std::uint8_t next = shown;
        if (colourClass < firstCutClass) {
            // Class 1 is below the cut classes, so the larger of the two keeps a cut already
            // there.
            next = std::max(shown, colourClass);
        } else if (shown < firstCutClass) {
            // The first cut replaces an empty or travel cell outright, so travel never enters the
            // mean.
            next = colourClass;
            level.weights[cell] = weight;
        } else {
            std::uint16_t &held = level.weights[cell];
            // A cut of the class already shown leaves its mean as it is (the common case of
            // a raster's rows), so it costs no division.
            if (colourClass == shown) {
                // Held at the type's largest value: a wrapped sum would make a much-cut cell count
                // as almost uncut, and the next cut would take over its colour.
                held = static_cast<std::uint16_t>(std::min(held + weight, 65535));
                return;
            }
            // A running mean, so no list of cuts is kept. A cell of class 100 holding 64, crossed
            // by class 200 with weight 32, becomes 100 + 100 * 32 / 96, rounded to 133, and then
            // holds 96. The result lies between the two classes and so remains a cut class.
            const double mean =
                    shown + (static_cast<double>(colourClass) - shown) * weight / (held + weight);
            next = static_cast<std::uint8_t>(std::lround(mean));
            held = static_cast<std::uint16_t>(std::min(held + weight, 65535));
        }
        if (next == shown)
            return;
        shown = next;
        level.pixels[row * level.pixelsPerRow + column] = m_colours[next];
    };
    // Positions in cells of this level, from the rasters' top-left corner.
    const double perCell = 1.0 / level.cellSize;
    const double left = m_rasterOrigin.x();
    const double top = m_rasterOrigin.y();
    // Starts where the last step stopped; with the dash phase kept in the level, the joins between
    // steps don't show.
    const QPointF start = moveStart(level.next);
    double column = (start.x() - left) * perCell;
    double row = (top - start.y()) * perCell;
    float depth = 0;
    std::uint8_t depthClassOf = 0; // the class of depth, once a cut has been drawn
    bool depthKnown = false;
    std::size_t done = 0;
    while (level.next < points.size() && done < work) {
        const ToolPoint &end = points[level.next++];
        const double endColumn = (end.x - left) * perCell;
        const double endRow = (top - end.y) * perCell;
        // Charged even for a move that marks nothing, so a long row of lifts cannot outrun the
        // budget. The budget is tested before a move, never inside one, so a move is drawn whole
        // and next always stands between moves.
        done += moveWork;
        if (end.kind == MoveKind::Cut) {
            // Consecutive cuts at one Z share the class worked out for the first. Depth is −Z,
            // hence the sign below.
            if (!depthKnown || end.z != depth) {
                depth = end.z;
                depthClassOf = static_cast<std::uint8_t>(depthClass(-end.z));
                depthKnown = true;
            }
            done += walkCells(column, row, endColumn, endRow, false, level.phase,
                    [&](int c, int r, std::uint16_t weight) {
                        // A cut landing past the last column or row is drawn in that last cell; a
                        // travel mark there is dropped instead.
                        mark(std::min(c, level.columns - 1), std::min(r, level.rows - 1),
                                depthClassOf, weight);
                    });
        } else if (endColumn != column || endRow != row) {
            // A lift or a descent without a way in the plane shows nothing.
            done += walkCells(column, row, endColumn, endRow, true, level.phase,
                    [&](int c, int r, std::uint16_t) {
                        if (c < level.columns && r < level.rows)
                            mark(c, r, 1, 0);
                    });
        }
        column = endColumn;
        row = endRow;
    }
    return done;
}

// A program without moves is ready from the start, as next and the number of points are both 0.
bool ToolpathPicture::levelReady(int index) const
{
    return m_levels[static_cast<std::size_t>(index)].next == m_toolpath->points().size();
}

bool ToolpathPicture::ready() const
{
    return std::all_of(m_levels.begin(), m_levels.end(),
            [this](const Level &level) { return level.next == m_toolpath->points().size(); });
}

const QImage &ToolpathPicture::level(int index) const
{
    return m_levels[static_cast<std::size_t>(index)].image;
}

// Spends the budget level by level. With seven levels and level 2 wanted the order is 6, 2, 1, 3,
// 0, 4, 5: at equal distance the finer one goes first. The loop ends because drawOn takes at least
// one move of an unfinished level.
std::size_t ToolpathPicture::drawStep(int wanted, std::size_t work) const
{
    wanted = std::clamp(wanted, 0, levels() - 1);
    std::size_t done = 0;
    while (done < work) {
        int next = -1;
        if (!levelReady(levels() - 1)) {
            next = levels() - 1;
        } else {
            for (int distance = 0; next < 0 && distance < levels(); ++distance)
                for (int candidate : { wanted - distance, wanted + distance })
                    if (next < 0 && candidate >= 0 && candidate < levels()
                            && !levelReady(candidate))
                        next = candidate;
        }
        if (next < 0)
            break;
        done += drawOn(m_levels[static_cast<std::size_t>(next)], work - done);
    }
    return done;
}

// Looks only towards coarser levels, so a finished finer level is not used in place of wanted.
int ToolpathPicture::shownLevel(int wanted) const
{
    wanted = std::clamp(wanted, 0, levels() - 1);
    for (int level = wanted; level < levels(); ++level)
        if (levelReady(level))
            return level;
    return levels() - 1;
}

// Tests whole runs, so the result and the count may include moves outside the area but miss none
// that cross it.
std::vector<ToolpathPicture::Run> ToolpathPicture::runsIn(
        const QRectF &area, std::size_t *moves) const
{
    std::vector<Run> runs;
    std::size_t count = 0;
    const std::size_t total = m_toolpath->points().size();
    for (std::size_t i = 0; i < m_runBoxes.size(); ++i) {
        const QRectF &box = m_runBoxes[i];
        // Boxes of straight runs have no width or height: compared by their edges.
        if (box.right() < area.left() || box.left() > area.right() || box.bottom() < area.top()
                || box.top() > area.bottom())
            continue;
        const std::size_t first = i * runLength;
        const std::size_t end = std::min(total, first + runLength);
        // Neighbouring runs join into one range: if boxes 0, 1 and 3 meet the area, the ranges are
        // 0 to 512 and 768 to 1024.
        if (!runs.empty() && runs.back().end == first)
            runs.back().end = end;
        else
            runs.push_back({ first, end });
        count += end - first;
    }
    if (moves)
        *moves = count;
    return runs;
}

std::size_t ToolpathPicture::memoryBytes() const
{
    // The toolpath is shared and is not counted here.
    std::size_t bytes = sizeof(*this) + m_runBoxes.capacity() * sizeof(QRectF);
    for (const Level &level : m_levels)
        bytes += level.cells.capacity() + level.weights.capacity() * sizeof(std::uint16_t)
                + static_cast<std::size_t>(level.image.sizeInBytes());
    return bytes;
}

// Copies the level as far as it is drawn and draws nothing itself, so a caller wanting the whole
// program must first run drawStep until the level is ready.
QImage ToolpathPicture::pictureOfLevel(int level) const
{
    const QImage &drawn = this->level(level);
    QImage image(drawn.width(), drawn.height(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            // Premultiplied over white.
            const int clear = 255 - qAlpha(in[x]);
            // A premultiplied channel is at most its alpha, so the sum stays within 255. An empty
            // cell becomes 255, white, and an opaque one keeps its colour.
            out[x] = qRgb(qRed(in[x]) + clear, qGreen(in[x]) + clear, qBlue(in[x]) + clear);
        }
    }
    return image;
}

ProgramCanvas::ProgramCanvas(std::shared_ptr<const ToolpathPicture> picture, QWidget *parent)
    : QWidget(parent), m_picture(std::move(picture))
{
    // Needed for the F and Home keys to reach the canvas, by click or by tab.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so a paint has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(160, 120);
}

// Flips Y, which grows up in the machine and down on the screen. With offset (100, 200) and scale
// 10, machine (2, 3) lands on (120, 170). toMachine is the exact inverse, and both must change
// together.
QPointF ProgramCanvas::toScreen(QPointF machine) const
{
    return { m_offset.x() + machine.x() * m_scale, m_offset.y() - machine.y() * m_scale };
}

QPointF ProgramCanvas::toMachine(QPointF screen) const
{
    return { (screen.x() - m_offset.x()) / m_scale, (m_offset.y() - screen.y()) / m_scale };
}

void ProgramCanvas::fit()
{
    QRectF extent = m_picture->extent();
    // The carving reaches a cutter's radius beyond the moves.
    if (m_layer != Layer::Moves && m_carving) {
        const Carving &carving = m_carving->carving();
        // Two opposite corner cells united span the whole carving.
        extent = extent.united(m_carving->cellArea(0, 0, 0).united(
                m_carving->cellArea(0, carving.columns(0) - 1, carving.rows(0) - 1)));
    }
    // A widget smaller than its margins still gets a positive size, and so a positive scale to
    // divide by later.
    const double width = std::max(1, this->width() - 2 * fitMargin);
    const double height = std::max(1, this->height() - 2 * fitMargin);
    m_scale = std::min(width / extent.width(), height / extent.height());
    const QPointF centre = extent.center();
    m_offset = QPointF(this->width() / 2.0 - centre.x() * m_scale,
            this->height() / 2.0 + centre.y() * m_scale);
    m_placed = true;
    m_followsSize = true;
    update();
}

void ProgramCanvas::resizeEvent(QResizeEvent *)
{
    // Until the user zooms or pans, the view follows the window's size.
    if (m_followsSize)
        fit();
}

void ProgramCanvas::paintEvent(QPaintEvent *)
{
    if (!m_placed)
        fit();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // An exception may not leave an event handler: without memory for this picture the canvas
    // stays white until the next paint, and the window goes on.
    try {
        paintPicture(painter);
        if (m_layer == Layer::Moves) {
            drawMarkers(painter);
            scheduleDrawing();
        }
    } catch (const std::bad_alloc &) {
    }
}

void ProgramCanvas::setLayer(Layer layer)
{
    if (layer == m_layer)
        return;
    // Set before fitting, because fit takes a larger extent for the carving's layers than for the
    // moves.
    m_layer = layer;
    if (m_followsSize)
        fit();
    update();
}

void ProgramCanvas::setCarving(std::shared_ptr<const CarvingPicture> carving)
{
    m_carving = std::move(carving);
    // The kept relief is matched by level, paleness and cells only, so the old carving's would
    // pass for the new one's if it were not dropped.
    m_relief = Relief();
    if (m_followsSize)
        fit();
    update();
}

// The machine rectangle's bottom() is its largest Y, which becomes the top edge on the screen.
QRectF ProgramCanvas::toScreen(const QRectF &machine) const
{
    return QRectF(toScreen(QPointF(machine.left(), machine.bottom())),
            toScreen(QPointF(machine.right(), machine.top())));
}

void ProgramCanvas::paintCarving(QPainter &painter, const QRectF &area)
{
    if (!m_carving)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (m_layer == Layer::Image) {
        if (!m_carving->hasImage())
            return;
        const int level = m_carving->overlayLevelFor(m_scale);
        painter.drawImage(toScreen(m_carving->overlayArea(level)),
                m_carving->overlay(CarvingPicture::Overlay::Image, level));
        return;
    }
    // Without a source image there is no difference to lay over, so the Difference layer shows the
    // carving in its ordinary tones.
    const bool pale = m_layer == Layer::Difference && m_carving->hasImage();
    const int level = m_carving->levelFor(m_scale);
    const QRect needed = m_carving->cellsIn(level, area);
    if (needed.isEmpty())
        return;
    if (m_relief.level != level || m_relief.pale != pale || !m_relief.cells.contains(needed)) {
        const QRect whole(
                0, 0, m_carving->carving().columns(level), m_carving->carving().rows(level));
        // A quarter of the view on each side: for 400 cells needed, 101 more to the left and
        // right, less where the carving ends.
        const int marginX = needed.width() / 4 + 1;
        const int marginY = needed.height() / 4 + 1;
        m_relief.cells = needed.adjusted(-marginX, -marginY, marginX, marginY).intersected(whole);
        m_relief.level = level;
        m_relief.pale = pale;
        m_relief.image = m_carving->relief(level, m_relief.cells, pale);
    }
    const QRectF first = m_carving->cellArea(level, m_relief.cells.left(), m_relief.cells.top());
    // QRect's right() and bottom() are the last cells inside it, so the two areas united cover the
    // relief exactly, whichever way the rows run.
    const QRectF last = m_carving->cellArea(level, m_relief.cells.right(), m_relief.cells.bottom());
    painter.drawImage(toScreen(first.united(last)), m_relief.image);
    if (pale) {
        const int overlayLevel = m_carving->overlayLevelFor(m_scale);
        painter.drawImage(toScreen(m_carving->overlayArea(overlayLevel)),
                m_carving->overlay(CarvingPicture::Overlay::Difference, overlayLevel));
    }
}

void ProgramCanvas::paintPicture(QPainter &painter)
{
    const QPointF topLeft = toMachine(QPointF(0, 0));
    const QPointF bottomRight = toMachine(QPointF(width(), height()));
    // The screen's top left has the larger Y, so the rectangle starts with a negative height and
    // must be normalized before its edges are compared.
    const QRectF area = QRectF(topLeft, bottomRight).normalized();
    if (m_layer != Layer::Moves) {
        paintCarving(painter, area);
        return;
    }
    std::size_t moves = 0;
    const std::vector<ToolpathPicture::Run> runs = m_picture->runsIn(area, &moves);
    m_lastFromRaster = moves > m_vectorBudget;
    if (!m_lastFromRaster) {
        drawMoves(painter, runs);
        return;
    }
    // Remembered for drawMore, which continues with the level this paint wanted.
    m_lastLevel = wantedLevel();
    // One step at most, so that a picture of a small program is whole at once and a paint of
    // a large one stays short; the rest is drawn from the timer.
    if (!m_picture->levelReady(m_lastLevel))
        m_picture->drawStep(m_lastLevel, m_stepWork);
    drawRaster(painter, area, m_picture->shownLevel(m_lastLevel));
}

int ProgramCanvas::wantedLevel() const
{
    // The coarsest level whose cells still cover a whole pixel each: nothing is left out.
    int level = 0;
    // The loop stops at the last level whose cells are at most a pixel, and the test after it goes
    // one further if they are smaller. Cells of 0.3, 0.6 and 1.2 pixels give level 2. Zoomed in
    // closer than level 0 it stays at 0; zoomed far out it ends at the coarsest.
    while (level + 1 < m_picture->levels() && m_picture->cellSize(level + 1) * m_scale <= 1.0)
        ++level;
    if (m_picture->cellSize(level) * m_scale < 1.0 && level + 1 < m_picture->levels())
        ++level;
    return level;
}

void ProgramCanvas::scheduleDrawing()
{
    // One timer at a time, however many paints come in between, and the chain ends once all levels
    // are whole.
    if (m_drawing || m_picture->ready())
        return;
    m_drawing = true;
    QTimer::singleShot(0, this, &ProgramCanvas::drawMore);
}

void ProgramCanvas::drawMore()
{
    // Cleared first, or scheduleDrawing below would take this step for one still due and stop the
    // chain.
    m_drawing = false;
    // Taken before the step, to tell afterwards whether the view has anything new to show.
    const int shown = m_picture->shownLevel(m_lastLevel);
    const bool shownWhole = m_picture->levelReady(shown);
    m_picture->drawStep(m_lastLevel, m_stepWork);
    try {
        // The level on view has grown, or a finer one can take its place.
        if (m_lastFromRaster && (!shownWhole || m_picture->shownLevel(m_lastLevel) != shown))
            update();
        scheduleDrawing();
    } catch (const std::bad_alloc &) {
        // The next paint asks for the next step.
    }
}

void ProgramCanvas::drawRaster(QPainter &painter, const QRectF &area, int level)
{
    const QImage &image = m_picture->level(level);
    const double cell = m_picture->cellSize(level);
    const QPointF origin = m_picture->rasterOrigin();
    // The part of the raster on view, in cells.
    QRectF source(QPointF((area.left() - origin.x()) / cell, (origin.y() - area.bottom()) / cell),
            QPointF((area.right() - origin.x()) / cell, (origin.y() - area.top()) / cell));
    // Clipped to the image, and the target is then worked out from what is left, so that both
    // shrink together and the scale stays true where the view reaches beyond the raster.
    source = source.intersected(QRectF(image.rect()));
    if (source.isEmpty())
        return;
    const QPointF targetTopLeft =
            toScreen(QPointF(origin.x() + source.left() * cell, origin.y() - source.top() * cell));
    const QRectF target(targetTopLeft, source.size() * cell * m_scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image, source);
}

// Sorts the moves by colour class first, so the pen changes once per class rather than per move.
// Travel is painted first and the classes from shallow to deep, so deeper cuts lie on top.
void ProgramCanvas::drawMoves(QPainter &painter, const std::vector<ToolpathPicture::Run> &runs)
{
    const std::vector<ToolPoint> &points = m_picture->toolpath().points();
    QList<QLineF> travel;
    std::vector<QList<QLineF>> cuts(256);
    std::vector<QList<QPointF>> plunges(256);
    for (const ToolpathPicture::Run &run : runs)
        for (std::size_t i = run.first; i < run.end; ++i) {
            const QPointF start = toScreen(m_picture->moveStart(i));
            const QPointF end = toScreen(QPointF(points[i].x, points[i].y));
            if (points[i].kind == MoveKind::Travel) {
                travel.append(QLineF(start, end));
                continue;
            }
            const auto colourClass = static_cast<std::size_t>(m_picture->depthClass(-points[i].z));
            // A cut that goes straight down has no length to draw, so it is shown as a square of 4
            // pixels at any zoom.
            if (start == end)
                plunges[colourClass].append(end);
            else
                cuts[colourClass].append(QLineF(start, end));
        }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToolpathPicture::travelColour(), 1, Qt::DashLine));
    painter.drawLines(travel);
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        if (cuts[c].isEmpty() && plunges[c].isEmpty())
            continue;
        const QColor colour = ToolpathPicture::classColour(static_cast<int>(c));
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap));
        painter.drawLines(cuts[c]);
        for (const QPointF &point : plunges[c])
            painter.fillRect(QRectF(point - QPointF(2, 2), QSizeF(4, 4)), colour);
    }
}

void ProgramCanvas::drawMarkers(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF start = toScreen(QPointF(0, 0));
    painter.setPen(QPen(QColor(0, 150, 0), 2));
    painter.setBrush(Qt::NoBrush);
    // Larger than the end's mark, so that both show where a program ends at its start.
    painter.drawEllipse(start, 9, 9);
    const std::vector<ToolPoint> &points = m_picture->toolpath().points();
    if (points.empty())
        return;
    const QPointF end = toScreen(QPointF(points.back().x, points.back().y));
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawRect(QRectF(end - QPointF(5, 5), QSizeF(10, 10)));
}

void ProgramCanvas::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120 units; a finer device gives fractions, which scale smoothly
    // through the power below.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    const QPointF pointer = event->position();
    // Taken with the old scale, before it changes: this is the point to hold under the pointer.
    const QPointF machine = toMachine(pointer);
    const QRectF extent = m_picture->extent();
    const double fitted = std::min(width() / extent.width(), height() / extent.height());
    // From a tenth of the fitted size to a view of a few micrometres per pixel.
    m_scale = std::clamp(m_scale * std::pow(1.25, steps), fitted / 10, std::max(fitted, 1e5));
    // Solves toScreen for the offset that keeps the point in place. With the pointer at (300,
    // 200), the point at (20, 20) and the scale going from 10 to 12.5, the offset becomes (50,
    // 450), and the point is again drawn at (300, 200).
    m_offset = QPointF(pointer.x() - machine.x() * m_scale, pointer.y() + machine.y() * m_scale);
    m_followsSize = false;
    update();
    event->accept();
}

void ProgramCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ProgramCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The offset is in pixels, so the pointer's way is added unscaled. The drag's origin then
    // moves along, so that the next event adds only its own part.
    m_offset += event->position() - m_dragFrom;
    m_dragFrom = event->position();
    m_followsSize = false;
    update();
}

void ProgramCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void ProgramCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F || event->key() == Qt::Key_Home) {
        fit();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted for the parent to handle.
    QWidget::keyPressEvent(event);
}

} // namespace view
