#pragma once

#include "carving_picture.h"

#include "view/toolpath.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace view {

// The moves of a program prepared for drawing at any zoom: a pyramid of rasters, each cell
// holding the mean depth of the cuts through it, weighed by their length (or a travel mark),
// halved in size from level to level, so that a picture of millions of moves is one scaled
// image that shows at each scale what a person sees there, thin shallow strokes among deep
// cuts too; the cells are never finer than the pitch of the program's positions and lie
// between them, so that a raster's rows fill every row of cells; and the bounding boxes of runs of
// consecutive moves, so that a close view finds the few moves it shows without visiting the
// others. The rasters are drawn a step of bounded work at a time (drawStep), so that a program
// of any length never holds the window's thread for long: until a level is drawn whole, a
// coarser one stands in for it.
class ToolpathPicture
{
public:
    // Cells along the longer side of the finest raster.
    static constexpr int finestCells = 2048;
    // Consecutive moves that share one bounding box.
    static constexpr std::size_t runLength = 256;
    // Colour classes of a cell: 0 empty, 1 travel, cutClasses from shallowest to deepest.
    static constexpr int firstCutClass = 2;
    static constexpr int cutClasses = 254;
    // The work of drawing the rasters: every move visited counts moveWork, every cell marked
    // one. A step of stepWork takes some milliseconds (see the benchmark's view cases).
    static constexpr std::size_t moveWork = 8;
    static constexpr std::size_t stepWork = std::size_t(1) << 22;
    // The weight of a cut across a whole cell, in the weights the cells add up.
    static constexpr int wholeCell = 64;
    // The most the rasters of any program take: a byte of colour class, two of the cuts'
    // weight and four of colour a cell, the finest level a square of finestCells, the others a
    // third of it together.
    static constexpr std::size_t mostRasterBytes =
            std::size_t(finestCells + 2) * (finestCells + 2) * 7 * 4 / 3;

    // Makes room for every raster at once, so that drawing them allocates nothing; a program
    // whose rasters do not fit fails here (std::bad_alloc), not in a paint.
    explicit ToolpathPicture(std::shared_ptr<const Toolpath> toolpath);

    const Toolpath &toolpath() const { return *m_toolpath; }
    // Everything the moves reach, the start at X 0 Y 0 included, mm; never empty.
    QRectF extent() const { return m_extent; }

    // The colour of a cutting move ending at depth (−Z), mm.
    QColor depthColour(double depth) const;
    int depthClass(double depth) const;
    static QColor classColour(int colourClass);
    static QColor travelColour() { return { 140, 140, 140 }; }

    // The raster levels: level 0 is the finest; cellSize(level) mm per cell.
    int levels() const { return static_cast<int>(m_levels.size()); }
    // A level's image as far as it is drawn: the moves up to some move, in their order,
    // transparent where nothing is drawn.
    const QImage &level(int index) const;
    // Every move drawn on the level.
    bool levelReady(int index) const;
    bool ready() const;
    double cellSize(int level) const { return m_cellSize * (1 << level); }
    // The top-left corner of the rasters (smallest X, largest Y), mm.
    QPointF rasterOrigin() const { return m_rasterOrigin; }

    // Draws more of the rasters, at most work of it and the rest of one move (which crosses at
    // most the whole raster, about finestCells cells): first the coarsest level, so that some
    // picture of the whole program comes soon, then the level wanted, then the others nearest
    // to it. Gives the work done, 0 when every level is drawn.
    std::size_t drawStep(int wanted, std::size_t work = stepWork) const;
    // The level to show in place of wanted: wanted once drawn whole, else the nearest coarser
    // level drawn whole, else the coarsest as far as it is drawn.
    int shownLevel(int wanted) const;

    // The moves whose runs meet area (mm): first and one-past-last move index of each run.
    struct Run
    {
        std::size_t first;
        std::size_t end;
    };
    std::vector<Run> runsIn(const QRectF &area, std::size_t *moves) const;
    // The start of move index (the end of the one before it, or the program start).
    QPointF moveStart(std::size_t index) const;

    std::size_t memoryBytes() const;

    // The finest level drawn whole over white, as an image to keep: the moves' picture.
    QImage pictureOfLevel(int level) const;

private:
    // One raster level and how far it is drawn.
    struct Level
    {
        int columns = 0;
        int rows = 0;
        double cellSize = 1; // mm
        std::vector<std::uint8_t> cells; // the colour class of every cell
        std::vector<std::uint16_t> weights; // how much cutting the class is the mean of
        QImage image; // the cells in their colours
        QRgb *pixels = nullptr; // the image's pixels, written as cells change
        qsizetype pixelsPerRow = 0;
        std::size_t next = 0; // the first move not drawn yet
        long long phase = 0; // where the travel dashes stand at that move
    };

    void makeLevels();
    // Draws the moves of level from its next one on until work is spent; the work done.
    std::size_t drawOn(Level &level, std::size_t work) const;

    std::shared_ptr<const Toolpath> m_toolpath;
    QRectF m_extent;
    double m_cellSize = 1;
    QPointF m_rasterOrigin;
    std::array<QRgb, 256> m_colours{}; // of every colour class, premultiplied
    mutable std::vector<Level> m_levels; // drawn as they are asked for
    std::vector<QRectF> m_runBoxes;
};

// The program drawn in the XY plane: cutting moves coloured by depth, travel moves thin and
// dashed, the start and the end marked; or, once carved, the work as the cutter leaves it, lit
// from the upper left, the image it was made from, or the difference from it over the carving.
// Opens fitted to the work; the wheel zooms around the pointer, dragging pans, F or Home fits
// again, whichever layer is shown.
class ProgramCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fitMargin = 16; // pixels left around the work when fitted

    explicit ProgramCanvas(
            std::shared_ptr<const ToolpathPicture> picture, QWidget *parent = nullptr);

    const ToolpathPicture &picture() const { return *m_picture; }

    enum class Layer { Moves, Carving, Image, Difference };
    void setLayer(Layer layer);
    Layer layer() const { return m_layer; }
    // The carving to show in its layers; null until it is made, when they stay white.
    void setCarving(std::shared_ptr<const CarvingPicture> carving);
    const CarvingPicture *carving() const { return m_carving.get(); }
    // Fits the whole work into the widget.
    void fit();
    // Where a machine position (mm) is drawn, in widget pixels.
    QPointF toScreen(QPointF machine) const;
    QPointF toMachine(QPointF screen) const;
    double scale() const { return m_scale; } // pixels per mm

    // Moves on view up to which they are drawn one by one; beyond it the rasters are drawn.
    void setVectorBudget(std::size_t moves) { m_vectorBudget = moves; }
    // The work of one step of drawing the rasters (ToolpathPicture::drawStep): a paint makes
    // at most one, and the others follow from a timer, one each time the window is idle.
    void setStepWork(std::size_t work) { m_stepWork = work; }
    // True when the last paint drew the rasters.
    bool lastPaintFromRaster() const { return m_lastFromRaster; }

    QSize sizeHint() const override { return { 640, 560 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintPicture(QPainter &painter);
    // The raster level whose cells cover about a pixel each at the present scale.
    int wantedLevel() const;
    void drawRaster(QPainter &painter, const QRectF &area, int level);
    void drawMoves(QPainter &painter, const std::vector<ToolpathPicture::Run> &runs);
    void drawMarkers(QPainter &painter);
    void paintCarving(QPainter &painter, const QRectF &area);
    // A rectangle of the plane (mm, Y up) on the screen.
    QRectF toScreen(const QRectF &machine) const;
    // One step of drawing the rasters, the level last wanted first, and a repaint when the
    // picture on view has changed; called again from a timer while anything is left, so that
    // zooming later finds its level ready.
    void drawMore();
    void scheduleDrawing();

    std::shared_ptr<const ToolpathPicture> m_picture;
    double m_scale = 1;
    QPointF m_offset; // the screen position of X 0 Y 0
    bool m_placed = false; // fitted once at least
    bool m_followsSize = true; // fitted again when resized, until the user zooms or pans
    bool m_dragging = false;
    QPointF m_dragFrom;
    std::size_t m_vectorBudget = 150000;
    std::size_t m_stepWork = ToolpathPicture::stepWork;
    bool m_lastFromRaster = false;
    int m_lastLevel = 0; // the level the last paint from the rasters wanted
    bool m_drawing = false; // a step is due from the timer
    Layer m_layer = Layer::Moves;
    std::shared_ptr<const CarvingPicture> m_carving;
    // The part of a level of the carving last lit, a margin around the view, so that a drag
    // redraws nothing until it reaches its edge.
    struct Relief
    {
        QImage image;
        int level = -1;
        QRect cells;
        bool pale = false;
    };
    Relief m_relief;
};

} // namespace view
