#pragma once

#include "preview.h"

#include "core/bitmap.h"
#include "platform/repaint_pacer.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace bmptrace {

// The preview window Form2: a bare window whose client area shows a canvas 1:1. It is hidden
// except while a generation runs.
class TForm2 : public QWidget, public platform::PacedTarget
{
    Q_OBJECT

public:
    // The frame the walk allows for around the bitmap in the outer size it asks for.
    static constexpr QSize previewFrame{ 8, 18 };

    explicit TForm2(QWidget *parent = nullptr);

    // Caption, a client area of the outer size less the frame (so a bitmap fits 1:1), left
    // and top from the primary screen's top-left corner; then shown, without taking the focus,
    // and below the main window, which stays whole in view.
    void showAt(int outerWidth, int outerHeight, const std::string &caption, int left, int top);
    // The window kept above the preview while it is shown.
    void setMainWindow(QWidget *mainWindow) { m_mainWindow = mainWindow; }
    // The canvas becomes a copy of the bitmap, its top-left corner at the client area's; it
    // stays empty when there is no memory for it. The copy is taken a tile at a time, when the
    // tile is first shown or painted on (a large bitmap is seen only in part, and copying it
    // whole would hold up the start of the walk): until then the tile is read from the bitmap
    // as it stands, which the walk changes only where it also paints.
    void draw(const core::Bitmap &bitmap);
    // One pixel of the canvas; a position off the canvas is ignored. The screen shows it at the
    // next repaint, with every other pixel set since the last one. Gives whether this is the
    // first change since then, the one that has to ask for a repaint.
    bool setPixel(int column, int row, core::Colour colour)
    {
        if (column < 0 || row < 0 || column >= m_width || row >= m_height)
            return false;
        if (m_source && !m_copied[tileOf(column, row)])
            copyTiles(QRect(column, row, 1, 1));
        m_pixels[static_cast<std::size_t>(row) * m_pixelsPerLine
                + static_cast<std::size_t>(column)] = colour;
        const bool first = m_changedLeft > m_changedRight;
        m_changedLeft = std::min(m_changedLeft, column);
        m_changedRight = std::max(m_changedRight, column);
        m_changedTop = std::min(m_changedTop, row);
        m_changedBottom = std::max(m_changedBottom, row);
        return first;
    }
    // Forgets the bitmap, which may change once the walk is over.
    void detach();

    // The canvas as copied so far: a tile never shown nor painted on is still black.
    const QImage &canvas() const { return m_canvas; }

    // From PacedTarget: the part of the canvas changed since the last repaint.
    void repaintPaced() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static constexpr int tileSide = 256;
    // Brings the main window back above the preview, while the main window is the active one.
    void keepMainWindowAbove();
    // The part of the client area that lies on a screen; only it is ever seen.
    QRect onScreen() const;
    // Copies from the bitmap the tiles of area not copied yet.
    void copyTiles(const QRect &area);
    std::size_t tileOf(int column, int row) const
    {
        return static_cast<std::size_t>(row / tileSide) * m_tileColumns
                + static_cast<std::size_t>(column / tileSide);
    }
    void forgetChanges();

    QImage m_canvas;
    // The canvas's pixels, written straight: the walk sets millions of them, one at a time.
    QRgb *m_pixels = nullptr;
    std::size_t m_pixelsPerLine = 0;
    int m_width = 0;
    int m_height = 0;
    // The bounds of the pixels changed since the last repaint, inclusive; left above right
    // while nothing changed.
    int m_changedLeft = std::numeric_limits<int>::max();
    int m_changedTop = std::numeric_limits<int>::max();
    int m_changedRight = -1;
    int m_changedBottom = -1;
    const core::Bitmap *m_source = nullptr;
    std::size_t m_tileColumns = 0;
    std::vector<std::uint8_t> m_copied; // per tile, rows of tiles from the top: 1 once copied
    QWidget *m_mainWindow = nullptr;
    // The desktop raises the preview when its title bar is clicked, which the program never
    // hears of; while shown, the main window is brought back on top every so often.
    QTimer m_keepBelow;
};

// The preview as the walk uses it: Form2, repainted at the main window's pace. The pixels the
// walk reaches go straight onto the canvas; only the first of each repaint's batch asks the
// pacer for a repaint, which then shows the whole batch.
class Form2Preview : public Preview
{
public:
    Form2Preview(TForm2 &form2, platform::RepaintPacer &pacer);

    // From Preview
    void show(int outerWidth, int outerHeight, const std::string &caption, int left,
            int top) override;
    void draw(const core::Bitmap &bitmap) override;
    void paint(int column, int row, core::Colour colour) override;
    void hide() override;
    std::uint64_t drawBytes(int width, int height) const override;

private:
    TForm2 &m_form2;
    platform::RepaintPacer &m_pacer;
};

} // namespace bmptrace
