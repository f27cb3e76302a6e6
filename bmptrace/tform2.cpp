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
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
    forgetChanges();
    // A canvas too large for the memory left comes back empty; the walk then goes on with an
    // empty preview rather than fail for the sake of a picture.
    if (m_canvas.isNull())
        return;
    // Both hold one 0xFFRRGGBB word per pixel; the image may pad its rows. Nothing else
    // writes to the canvas (canvas() gives it read-only), so its pixels stay where bits()
    // finds them until the next draw.
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width()) * sizeof(core::Colour);
    for (int row = 0; row < bitmap.height(); ++row)
        std::memcpy(m_canvas.scanLine(row),
                bitmap.data() + static_cast<std::size_t>(row) * bitmap.width(), rowBytes);
    m_pixels = reinterpret_cast<QRgb *>(m_canvas.bits());
    m_pixelsPerLine = static_cast<std::size_t>(m_canvas.bytesPerLine()) / sizeof(QRgb);
    m_width = m_canvas.width();
    m_height = m_canvas.height();
    m_changedLeft = 0;
    m_changedTop = 0;
    m_changedRight = m_width - 1;
    m_changedBottom = m_height - 1;
}

void TForm2::forgetChanges()
{
    m_changedLeft = std::numeric_limits<int>::max();
    m_changedTop = std::numeric_limits<int>::max();
    m_changedRight = -1;
    m_changedBottom = -1;
}

void TForm2::repaintPaced()
{
    if (m_changedLeft > m_changedRight)
        return;
    QRect changed(QPoint(m_changedLeft, m_changedTop), QPoint(m_changedRight, m_changedBottom));
    forgetChanges();
    // Only the part that can be on the screen: a preview larger than the screen would spend
    // most of each frame on pixels no one sees, and the pacer spaces the frames by what they
    // cost. A part that comes on the screen later is exposed and painted from the canvas.
    if (const QScreen *screen = this->screen())
        changed &= QRect(mapFromGlobal(screen->geometry().topLeft()), screen->geometry().size());
    if (!changed.isEmpty())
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
    // The later pixels of a batch need no request of their own: the pacer already holds one
    // for the preview, and the walk's other requests keep it at the screen's pace.
    if (m_form2.setPixel(column, row, colour))
        m_pacer.request(m_form2);
}

void Form2Preview::hide()
{
    m_form2.hide();
}

} // namespace bmptrace
