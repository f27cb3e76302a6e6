#pragma once

#include "view/carving.h"
#include "view/source_image.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

namespace view {

// The carving prepared for drawing: the lit relief of any part of any level of it, and, when
// the view knows the image the program was made from, the image and the difference from it as
// pyramids of their own, each level the mean of the one below, so that a fitted view shows the
// thin strokes of a large image as faint lines rather than dropping them. Made off the
// window's thread; drawn on it.
class CarvingPicture
{
public:
    CarvingPicture(std::shared_ptr<const Carving> carving,
            std::shared_ptr<const SourceImage> image = nullptr);

    const Carving &carving() const { return *m_carving; }
    const std::optional<Difference> &difference() const { return m_difference; }
    bool hasImage() const { return m_image != nullptr; }

    // The colour of the work at a share (0 the stock's top, 1 the deepest) of the depth, lit
    // as a flat surface is: the depth legend's ramp.
    static QColor tone(double share);
    // The red of a cell cut deeper than the image asks, the blue of one left shallower.
    static QColor deeperColour() { return { 220, 30, 30 }; }
    static QColor shallowerColour() { return { 30, 90, 230 }; }

    // The plane (mm) a level's cell spans: the finest cells centred on their points.
    QRectF cellArea(int level, int column, int row) const;
    // The cells of a level (columns from the left, rows up the work) that meet an area (mm).
    QRect cellsIn(int level, const QRectF &area) const;
    // The level whose cells are about a pixel each at scale pixels a millimetre.
    int levelFor(double scale) const;

    // The cells of a level as the lamp shows them, the picture's rows going down the work;
    // greyed and pale, for the difference to stand out on it. Uses every core.
    QImage relief(int level, const QRect &cells, bool pale = false) const;

    // The image and the difference (transparent where the carving is as asked), one of their
    // levels: level 0 one pixel a pixel of the image.
    enum class Overlay { Image, Difference };
    int overlayLevels() const { return static_cast<int>(m_imageLevels.size()); }
    const QImage &overlay(Overlay overlay, int level) const;
    // Where a level of them lies on the plane, mm.
    QRectF overlayArea(int level) const;
    // The level whose pixels are about a pixel each at the scale.
    int overlayLevelFor(double scale) const;

    std::size_t memoryBytes() const;

private:
    std::shared_ptr<const Carving> m_carving;
    std::shared_ptr<const SourceImage> m_image;
    std::optional<Difference> m_difference;
    std::vector<QImage> m_imageLevels;
    std::vector<QImage> m_differenceLevels;
};

} // namespace view
