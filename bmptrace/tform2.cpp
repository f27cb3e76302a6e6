#include "tform2.h"

#include "platform/fonts.h"
#include "platform/main_form.h"
#include "platform/text.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace bmptrace {

TForm2::TForm2(QWidget *parent) : QWidget(parent)
{
    // As designed: 145 x 84 at 411, 200, caption "Form2", the main window's font, hidden.
    setWindowTitle(QStringLiteral("Form2"));
    setFont(platform::formFont());
    resize(QSize(145, 84) - platform::MainForm::designedFrame);
    move(411, 200);
    // Closing the main window ends the program even while the preview is shown, and showing
    // the preview leaves the keyboard with the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TForm2::showAt(int outerWidth, int outerHeight, const std::string &caption, int left, int top)
{
    setWindowTitle(platform::toQString(caption));
    resize(std::max(outerWidth - previewFrame.width(), 0),
            std::max(outerHeight - previewFrame.height(), 0));
    const QScreen *screen = QGuiApplication::primaryScreen();
    move((screen ? screen->geometry().topLeft() : QPoint()) + QPoint(left, top));
    show();
}

void TForm2::draw(const core::Bitmap &bitmap)
{
    m_canvas = QImage(bitmap.width(), bitmap.height(), QImage::Format_RGB32);
    // A canvas too large for the memory left comes back empty; the walk then goes on with an
    // empty preview rather than fail for the sake of a picture.
    if (m_canvas.isNull())
        return;
    // Both hold one 0xFFRRGGBB word per pixel; the image may pad its rows.
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width()) * sizeof(core::Colour);
    for (int row = 0; row < bitmap.height(); ++row)
        std::memcpy(m_canvas.scanLine(row),
                bitmap.data() + static_cast<std::size_t>(row) * bitmap.width(), rowBytes);
    m_changed = m_canvas.rect();
}

void TForm2::setPixel(int column, int row, core::Colour colour)
{
    if (!m_canvas.valid(column, row))
        return;
    reinterpret_cast<QRgb *>(m_canvas.scanLine(row))[column] = colour;
    m_changed |= QRect(column, row, 1, 1);
}

void TForm2::repaintPaced()
{
    if (m_changed.isEmpty())
        return;
    const QRect changed = m_changed;
    m_changed = QRect();
    repaint(changed);
}

void TForm2::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), m_canvas, area);
}

Form2Preview::Form2Preview(TForm2 &form2, platform::RepaintPacer &pacer)
    : m_form2(form2), m_pacer(pacer)
{
}

void Form2Preview::show(
        int outerWidth, int outerHeight, const std::string &caption, int left, int top)
{
    m_form2.showAt(outerWidth, outerHeight, caption, left, top);
}

void Form2Preview::draw(const core::Bitmap &bitmap)
{
    m_form2.draw(bitmap);
    m_pacer.request(m_form2);
}

void Form2Preview::paint(int column, int row, core::Colour colour)
{
    m_form2.setPixel(column, row, colour);
    m_pacer.request(m_form2);
}

void Form2Preview::hide()
{
    m_form2.hide();
}

std::uint64_t Form2Preview::drawBytes(int width, int height) const
{
    // The canvas: one 32-bit colour per pixel, as the bitmap itself.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}

} // namespace bmptrace
