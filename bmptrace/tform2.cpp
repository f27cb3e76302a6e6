#include "tform2.h"

#include "forms/fonts.h"
#include "forms/main_form.h"
#include "platform/text.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bmptrace {

TForm2::TForm2(QWidget *parent) : QWidget(parent)
{
    // As designed: 145 x 84 at 411, 200, caption "Form2", the main window's font, hidden.
    setWindowTitle(QStringLiteral("Form2"));
    setFont(forms::formFont());
    resize(QSize(145, 84) - forms::MainForm::designedFrame);
    move(411, 200);
    // Closing the main window ends the program even while the preview is shown, and showing
    // the preview leaves the keyboard with the main window: the preview never takes the focus.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // Every paint covers what it is asked for (what lies off the screen is never seen), so
    // nothing is cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_keepBelow.setInterval(250);
    connect(&m_keepBelow, &QTimer::timeout, this, [this] { keepMainWindowAbove(); });
}

void TForm2::keepMainWindowAbove()
{
    // The offscreen platform has no stacking to change.
    if (m_mainWindow && m_mainWindow->isVisible() && m_mainWindow->isActiveWindow()
            && QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_mainWindow->raise();
}

void TForm2::hideEvent(QHideEvent *)
{
    m_keepBelow.stop();
}

void TForm2::showAt(int outerWidth, int outerHeight, const std::string &caption, int left, int top)
{
    setWindowTitle(platform::toQString(caption));
    resize(std::max(outerWidth - previewFrame.width(), 0),
            std::max(outerHeight - previewFrame.height(), 0));
    const QScreen *screen = QGuiApplication::primaryScreen();
    move((screen ? screen->geometry().topLeft() : QPoint()) + QPoint(left, top));
    show();
    if (m_mainWindow && m_mainWindow->isVisible()
            && QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_mainWindow->raise();
    m_keepBelow.start();
}

void TForm2::draw(const core::Bitmap &bitmap)
{
    m_source = nullptr;
    m_copied.clear();
    m_canvas = QImage();
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
    forgetChanges();
    // Zeroed memory from the system, so that the pages of tiles never copied cost nothing. A
    // canvas too large for the memory left stays empty; the walk then goes on with an empty
    // preview rather than fail for the sake of a picture.
    const std::size_t pixels =
            static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height());
    void *memory = pixels > 0 ? std::calloc(pixels, sizeof(core::Colour)) : nullptr;
    if (!memory)
        return;
    m_canvas = QImage(static_cast<uchar *>(memory), bitmap.width(), bitmap.height(),
            static_cast<qsizetype>(bitmap.width()) * 4, QImage::Format_RGB32, std::free, memory);
    if (m_canvas.isNull()) {
        std::free(memory);
        return;
    }
    m_source = &bitmap;
    m_tileColumns = static_cast<std::size_t>((bitmap.width() + tileSide - 1) / tileSide);
    const std::size_t tileRows =
            static_cast<std::size_t>((bitmap.height() + tileSide - 1) / tileSide);
    m_copied.assign(m_tileColumns * tileRows, 0);
    // Nothing else writes to the canvas (canvas() gives it read-only), so its pixels stay where
    // bits() finds them until the next draw.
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

void TForm2::copyTiles(const QRect &area)
{
    if (!m_source)
        return;
    const QRect within = area & m_canvas.rect();
    if (within.isEmpty())
        return;
    for (int tileRow = within.top() / tileSide; tileRow <= within.bottom() / tileSide; ++tileRow)
        for (int tileColumn = within.left() / tileSide; tileColumn <= within.right() / tileSide;
                ++tileColumn) {
            const std::size_t tile = tileOf(tileColumn * tileSide, tileRow * tileSide);
            if (m_copied[tile])
                continue;
            m_copied[tile] = 1;
            const QRect part = QRect(tileColumn * tileSide, tileRow * tileSide, tileSide, tileSide)
                    & m_canvas.rect();
            // Both hold one 0xFFRRGGBB word per pixel; the image may pad its rows.
            const std::size_t bytes = static_cast<std::size_t>(part.width()) * sizeof(core::Colour);
            for (int row = part.top(); row <= part.bottom(); ++row)
                std::memcpy(m_pixels + static_cast<std::size_t>(row) * m_pixelsPerLine
                                + static_cast<std::size_t>(part.left()),
                        m_source->data() + static_cast<std::size_t>(row) * m_source->width()
                                + part.left(),
                        bytes);
        }
}

void TForm2::detach()
{
    m_source = nullptr;
    m_copied.clear();
}

QRect TForm2::onScreen() const
{
    QRect seen;
    for (const QScreen *screen : QGuiApplication::screens())
        seen |= QRect(mapFromGlobal(screen->geometry().topLeft()), screen->geometry().size());
    return seen & rect();
}

void TForm2::moveEvent(QMoveEvent *)
{
    // What comes into view was not painted while it lay off the screen.
    update(onScreen());
}

void TForm2::repaintPaced()
{
    if (m_changedLeft > m_changedRight)
        return;
    // Only the part that is on a screen: a preview larger than the screen would spend most of
    // each frame on pixels no one sees. A part that comes on the screen later is exposed and
    // painted from the canvas.
    const QRect changed =
            QRect(QPoint(m_changedLeft, m_changedTop), QPoint(m_changedRight, m_changedBottom))
            & onScreen();
    forgetChanges();
    if (!changed.isEmpty())
        repaint(changed);
}

void TForm2::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect() & onScreen();
    if (area.isEmpty())
        return;
    copyTiles(area);
    QPainter painter(this);
    // A window the desktop keeps wider than a narrow bitmap shows its background beside it.
    for (const QRect &beside : QRegion(area).subtracted(QRegion(m_canvas.rect())))
        painter.fillRect(beside, palette().window());
    painter.drawImage(area.topLeft(), m_canvas, area & m_canvas.rect());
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
    m_form2.detach();
}

std::uint64_t Form2Preview::drawBytes(int width, int height) const
{
    // The canvas: one 32-bit colour per pixel, as the bitmap itself.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}

} // namespace bmptrace
