#pragma once

#include "preview.h"

#include "core/bitmap.h"
#include "platform/repaint_pacer.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <string>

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
    // and top from the primary screen's top-left corner; then shown.
    void showAt(int outerWidth, int outerHeight, const std::string &caption, int left, int top);
    // The canvas becomes a copy of the bitmap, its top-left corner at the client area's; it
    // stays empty when there is no memory for it.
    void draw(const core::Bitmap &bitmap);
    // One pixel of the canvas; a position off the canvas is ignored.
    void setPixel(int column, int row, core::Colour colour);

    const QImage &canvas() const { return m_canvas; }

    // From PacedTarget: the part of the canvas changed since the last repaint.
    void repaintPaced() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_canvas;
    QRect m_changed;
};

// The preview as the walk uses it: Form2, repainted at the main window's pace.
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
