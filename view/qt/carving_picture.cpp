#include "carving_picture.h"

#include "core/parallel_work.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace view {

namespace {

// The stock's top light wood, the deepest cut a darker, warmer brown.
constexpr std::array<int, 3> topTone = { 238, 218, 182 };
constexpr std::array<int, 3> deepTone = { 150, 100, 58 };

// The levels of an image, each the mean of the 2 × 2 pixels below it (premultiplied, so that
// a transparent pixel weighs as nothing), down to one pixel along the shorter side at most 64
// along the longer. Made by hand: Qt's own scaling hands large images to threads.
std::vector<QImage> pyramid(QImage finest)
{
    std::vector<QImage> levels;
    levels.push_back(std::move(finest));
    while (std::max(levels.back().width(), levels.back().height()) > 64) {
        const QImage &below = levels.back();
        QImage level((below.width() + 1) / 2, (below.height() + 1) / 2,
                QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < level.height(); ++y) {
            auto *out = reinterpret_cast<QRgb *>(level.scanLine(y));
            for (int x = 0; x < level.width(); ++x) {
                int sums[4] = { 0, 0, 0, 0 };
                int count = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    if (2 * y + dy >= below.height())
                        continue;
                    const auto *in =
                            reinterpret_cast<const QRgb *>(below.constScanLine(2 * y + dy));
                    for (int dx = 0; dx < 2; ++dx) {
                        if (2 * x + dx >= below.width())
                            continue;
                        const QRgb p = in[2 * x + dx];
                        sums[0] += qAlpha(p);
                        sums[1] += qRed(p);
                        sums[2] += qGreen(p);
                        sums[3] += qBlue(p);
                        ++count;
                    }
                }
                const auto mean = [&](int sum) { return (sum + count / 2) / count; };
                out[x] = qRgba(mean(sums[1]), mean(sums[2]), mean(sums[3]), mean(sums[0]));
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

int channel(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
}

} // namespace

CarvingPicture::CarvingPicture(
        std::shared_ptr<const Carving> carving, std::shared_ptr<const SourceImage> image)
    : m_carving(std::move(carving)), m_image(std::move(image))
{
    if (!m_image || m_image->bitmap.width() <= 0 || m_image->bitmap.height() <= 0)
        return;
    m_difference = differenceFrom(*m_carving, *m_image, differenceTolerance);
    const core::Bitmap &bitmap = m_image->bitmap;
    QImage picture(bitmap.width(), bitmap.height(), QImage::Format_ARGB32_Premultiplied);
    QImage difference(bitmap.width(), bitmap.height(), QImage::Format_ARGB32_Premultiplied);
    const QRgb deeper = deeperColour().rgba();
    const QRgb shallower = shallowerColour().rgba();
    for (int row = 0; row < bitmap.height(); ++row) {
        auto *pixels = reinterpret_cast<QRgb *>(picture.scanLine(row));
        auto *marks = reinterpret_cast<QRgb *>(difference.scanLine(row));
        for (int column = 0; column < bitmap.width(); ++column) {
            pixels[column] = bitmap.colour(column, row) | 0xFF000000u;
            const std::int8_t sign = m_difference->at(column, row);
            marks[column] = sign == Difference::Deeper ? deeper
                    : sign == Difference::Shallower    ? shallower
                                                       : 0u;
        }
    }
    m_imageLevels = pyramid(std::move(picture));
    m_differenceLevels = pyramid(std::move(difference));
}

QColor CarvingPicture::tone(double share)
{
    share = std::clamp(share, 0.0, 1.0);
    return { channel(topTone[0] + share * (deepTone[0] - topTone[0])),
        channel(topTone[1] + share * (deepTone[1] - topTone[1])),
        channel(topTone[2] + share * (deepTone[2] - topTone[2])) };
}

QRectF CarvingPicture::cellArea(int level, int column, int row) const
{
    const GridShape &grid = m_carving->grid();
    const int span = m_carving->span(level);
    const double left = grid.left + (span * column - 0.5) * grid.cellWidth;
    const double bottom = grid.bottom + (span * row - 0.5) * grid.cellHeight;
    return { left, bottom, span * grid.cellWidth, span * grid.cellHeight };
}

QRect CarvingPicture::cellsIn(int level, const QRectF &area) const
{
    const GridShape &grid = m_carving->grid();
    const double span = m_carving->span(level);
    const auto index = [span](double at, double origin, double cell, int count) {
        return static_cast<int>(
                std::clamp(std::floor(((at - origin) / cell + 0.5) / span), -1.0, double(count)));
    };
    const int columns = m_carving->columns(level);
    const int rows = m_carving->rows(level);
    const int c0 = std::max(0, index(area.left(), grid.left, grid.cellWidth, columns));
    const int c1 = std::min(columns - 1, index(area.right(), grid.left, grid.cellWidth, columns));
    const int r0 = std::max(0, index(area.top(), grid.bottom, grid.cellHeight, rows));
    const int r1 = std::min(rows - 1, index(area.bottom(), grid.bottom, grid.cellHeight, rows));
    if (c0 > c1 || r0 > r1)
        return {};
    return QRect(QPoint(c0, r0), QPoint(c1, r1));
}

int CarvingPicture::levelFor(double scale) const
{
    const GridShape &grid = m_carving->grid();
    const double cell = std::min(grid.cellWidth, grid.cellHeight);
    int level = 0;
    while (level + 1 < m_carving->levels() && m_carving->span(level) * cell * scale < 0.75)
        ++level;
    return level;
}

QImage CarvingPicture::relief(int level, const QRect &cells, bool pale) const
{
    QImage image(std::max(cells.width(), 1), std::max(cells.height(), 1), QImage::Format_RGB32);
    if (cells.isEmpty()) {
        image.fill(Qt::white);
        return image;
    }
    // The tone of a depth by its upper byte, and how the light brightens or darkens it.
    std::array<std::array<int, 3>, 256> tones{};
    for (int i = 0; i < 256; ++i) {
        const QColor colour = tone(i / 255.0);
        tones[static_cast<std::size_t>(i)] = { colour.red(), colour.green(), colour.blue() };
    }
    std::array<double, 256> lit{};
    for (int light = 0; light < 256; ++light)
        lit[static_cast<std::size_t>(light)] = 0.3 + 0.7 * light / Carving::flatLight;
    const Carving &carving = *m_carving;
    const int rows = cells.height();
    const std::size_t parts =
            std::min(core::workerCount(), static_cast<std::size_t>(std::max(rows / 16, 1)));
    core::runParts(parts, [&](std::size_t part) {
        const int first = static_cast<int>(static_cast<std::size_t>(rows) * part / parts);
        const int end = static_cast<int>(static_cast<std::size_t>(rows) * (part + 1) / parts);
        for (int y = first; y < end; ++y) {
            // The picture's rows go down the work, the carving's up.
            const int row = cells.bottom() - y;
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < cells.width(); ++x) {
                const int column = cells.left() + x;
                const auto &t = tones[carving.depthStep(level, column, row) >> 8];
                const double f = lit[static_cast<std::size_t>(carving.light(level, column, row))];
                int r = channel(t[0] * f), g = channel(t[1] * f), b = channel(t[2] * f);
                if (pale) {
                    const int grey = (r * 30 + g * 59 + b * 11) / 100;
                    r = g = b = (grey * 55 + 255 * 45) / 100;
                }
                out[x] = qRgb(r, g, b);
            }
        }
    });
    return image;
}

const QImage &CarvingPicture::overlay(Overlay overlay, int level) const
{
    const std::vector<QImage> &levels =
            overlay == Overlay::Image ? m_imageLevels : m_differenceLevels;
    return levels[static_cast<std::size_t>(std::clamp(level, 0, overlayLevels() - 1))];
}

QRectF CarvingPicture::overlayArea(int level) const
{
    const double pitchX = m_image->pitchX();
    const double pitchY = m_image->pitchY();
    const double span = 1 << level;
    const QImage &image = overlay(Overlay::Image, level);
    // Pixel (c, r) is centred on its machine position: column 0 at X 0, row 0 at the work's
    // height.
    const double left = -pitchX / 2;
    const double top = m_image->workHeight + pitchY / 2;
    const double height = image.height() * span * pitchY;
    return { left, top - height, image.width() * span * pitchX, height };
}

int CarvingPicture::overlayLevelFor(double scale) const
{
    if (!m_image)
        return 0;
    const double pixel = std::min(m_image->pitchX(), m_image->pitchY());
    int level = 0;
    while (level + 1 < overlayLevels() && (1 << level) * pixel * scale < 0.75)
        ++level;
    return level;
}

std::size_t CarvingPicture::memoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_carving->memoryBytes();
    for (const std::vector<QImage> *levels : { &m_imageLevels, &m_differenceLevels })
        for (const QImage &image : *levels)
            bytes += static_cast<std::size_t>(image.sizeInBytes());
    if (m_difference)
        bytes += m_difference->pixels.capacity();
    return bytes;
}

} // namespace view
