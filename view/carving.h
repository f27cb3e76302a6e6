#pragma once

#include "material_model.h"
#include "toolpath.h"

#include "core/cutter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace view {

// The work as a program carves it, kept for drawing at any zoom in less room than the model
// that swept it: the depth of every cell of the grid in 16 bits (in steps of the deepest depth
// / 65535), and levels each half the size of the one below, whose cells hold the mean depth of
// the four below them and the mean of the light the lamp throws on them (one byte). So a
// level shows what a person sees of the work at that scale, however fine its grooves: 2 bytes
// a grid cell at the finest level and 1 for all the others together.
class Carving
{
public:
    static constexpr int depthSteps = 65535;
    // The light of a flat surface; a slope facing the lamp is brighter, up to 255.
    static constexpr int flatLight = 160;

    // deepest: the lowest any cell can lie (mm below the stock's top), the full range of the
    // depths; exaggeration: how much steeper than they are the lamp shows the slopes.
    Carving(const GridShape &grid, double deepest, double exaggeration);

    const GridShape &grid() const { return m_grid; }
    double deepest() const { return m_deepest; }
    double exaggeration() const { return m_exaggeration; }

    int levels() const { return static_cast<int>(m_levels.size()); }
    int columns(int level) const { return m_levels[static_cast<std::size_t>(level)].columns; }
    int rows(int level) const { return m_levels[static_cast<std::size_t>(level)].rows; }
    // How many cells of the finest level a cell of this level spans along each axis.
    int span(int level) const { return 1 << level; }

    // The depth of a cell (mm, 0 where nothing cut it) and its depth in steps.
    double depth(int level, int column, int row) const
    {
        return depthStep(level, column, row) * m_step;
    }
    std::uint16_t depthStep(int level, int column, int row) const
    {
        const Level &l = m_levels[static_cast<std::size_t>(level)];
        return l.depths[static_cast<std::size_t>(row) * static_cast<std::size_t>(l.columns)
                + static_cast<std::size_t>(column)];
    }
    // The light on a cell, 0 (in shadow) to 255, flatLight for a flat one: worked out from
    // its neighbours at the finest level, the mean of the cells below it at the others.
    int light(int level, int column, int row) const;
    // The depth at a point of the plane (mm): the finest cell nearest to it, 0 off the grid.
    double depthAt(double x, double y) const;

    // Takes the rows of the finest level from firstRow on from a model of those rows: the model
    // holds them from its row 0, with as many columns.
    void takeRows(const MaterialModel &band, int firstRow);
    // Works out the light of the finest level's cells and the coarser levels, once every row
    // is taken.
    void finish();

    std::size_t memoryBytes() const;
    // What a carving of the grid takes, for the memory check before one is made.
    static std::size_t bytesFor(const GridShape &grid);

private:
    struct Level
    {
        int columns = 0;
        int rows = 0;
        std::vector<std::uint16_t> depths;
        std::vector<std::uint8_t> lights; // none at the finest level
    };
    int lightOfFinest(int column, int row) const;

    GridShape m_grid;
    double m_deepest;
    double m_step;
    double m_exaggeration;
    std::vector<Level> m_levels;
};

// The grid a program is carved on: cells of cellSize (mm; a quarter of the image's pixel
// pitch, so that a pixel's centre and three points between two pixels fall on cells), on
// multiples of it from X 0 Y 0 where the program's positions lie, over everything its moves
// reach below the stock and its cutter's radius around that, and over the rest of its moves;
// coarser by whole steps when it would have more than mostCells cells.
GridShape carvingGrid(const Toolpath &toolpath, const core::Cutter &cutter, double cellWidth,
        double cellHeight, std::size_t mostCells);

// The pitch of a program's positions (mm): the distance that most of its moves go in X or in
// Y, which is a raster's pixel pitch and the step of a drawing's path; nothing when no
// distance stands out.
std::optional<double> positionPitch(const Toolpath &toolpath);

// How the view carves a program: a grid of a quarter of the pitch, at most this many cells.
inline constexpr std::size_t mostCarvingCells = std::size_t(1) << 26;
GridShape defaultCarvingGrid(const Toolpath &toolpath, const core::Cutter &cutter,
        std::optional<double> pitchX = std::nullopt, std::optional<double> pitchY = std::nullopt);

// The most cells the model holds at once while carving.
inline constexpr std::size_t bandCells = std::size_t(1) << 23;

// Carves the program with the cutter: the grid swept by the material-removal model band by
// band of rows, each band over the runs of moves that reach it, so that the model's four bytes
// a cell are held for one band (of at most cellsInBand cells) at a time. Runs off the window's
// thread, on every core; tells its progress (0 to 1) and stops, giving nothing, once cancel is
// set. Refuses a grid the memory left cannot hold (core::MemoryError).
std::unique_ptr<Carving> carve(const Toolpath &toolpath, const core::Cutter &cutter,
        const GridShape &grid, const SweepProgress &progress = {},
        const std::atomic<bool> *cancel = nullptr, std::size_t cellsInBand = bandCells);

} // namespace view
