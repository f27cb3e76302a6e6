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
    // The canvas shows the bitmap 1:1, its top-left corner at the client area's. It is no copy:
    // the window paints what is on view from the bitmap itself, and over it the pixels painted
    // since (setPixel), which it keeps as one bit each. The walk overwrites in the bitmap only
    // pixels it also paints, so the picture stays the bitmap as drawn with the painted pixels
    // on it. The bitmap must outlive the window's use of it.
    void draw(const core::Bitmap &bitmap);
    // One pixel of the canvas; a position off the canvas is ignored. The painted pixels show in
    // the colour last painted. The screen shows it at the next repaint, with every other pixel
    // set since the last one. Gives whether this is the first change since then, the one that
    // has to ask for a repaint.
    bool setPixel(int column, int row, core::Colour colour)
    {
        if (column < 0 || row < 0 || column >= m_width || row >= m_height)
            return false;
        const std::size_t bit = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width)
                + static_cast<std::size_t>(column);
        m_painted[bit / 64] |= std::uint64_t(1) << (bit % 64);
        m_paintColour = colour;
        const bool first = m_changedLeft > m_changedRight;
        m_changedLeft = std::min(m_changedLeft, column);
        m_changedRight = std::max(m_changedRight, column);
        m_changedTop = std::min(m_changedTop, row);
        m_changedBottom = std::max(m_changedBottom, row);
        return first;
    }
    // What the canvas shows, as an image: the bitmap as it stands now with the painted pixels.
    QImage canvas() const { return picture(QRect(0, 0, m_width, m_height)); }
    // The memory draw needs for a bitmap of that size.
    static std::uint64_t drawBytes(int width, int height);

    // From PacedTarget: the part of the canvas changed since the last repaint.
    void repaintPaced() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Brings the main window back above the preview, while the main window is the active one.
    void keepMainWindowAbove();
    // The part of the client area that lies on a screen; only it is ever seen.
    QRect onScreen() const;
    // The canvas within area (inside the canvas), made from the bitmap and the painted pixels.
    QImage picture(const QRect &area) const;
    void forgetChanges();

    const core::Bitmap *m_source = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint64_t> m_painted; // one bit per pixel, rows from the top
    core::Colour m_paintColour = 0;
    // The bounds of the pixels changed since the last repaint, inclusive; left above right
    // while nothing changed.
    int m_changedLeft = std::numeric_limits<int>::max();
    int m_changedTop = std::numeric_limits<int>::max();
    int m_changedRight = -1;
    int m_changedBottom = -1;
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
