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
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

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
    m_source = &bitmap;
    m_width = bitmap.width();
    m_height = bitmap.height();
    forgetChanges();
    m_painted.clear();
    // Too little memory for the bits leaves the canvas without pixels; the walk then goes on
    // with an empty preview rather than fail for the sake of a picture.
    try {
        const std::size_t pixels =
                static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
        m_painted.assign((pixels + 63) / 64, 0);
    } catch (const std::bad_alloc &) {
        m_source = nullptr;
        m_width = 0;
        m_height = 0;
        return;
    }
    m_changedLeft = 0;
    m_changedTop = 0;
    m_changedRight = m_width - 1;
    m_changedBottom = m_height - 1;
}

std::uint64_t TForm2::drawBytes(int width, int height)
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(width, 0))
            * static_cast<std::uint64_t>(std::max(height, 0));
    return (pixels + 63) / 64 * sizeof(std::uint64_t);
}

void TForm2::forgetChanges()
{
    m_changedLeft = std::numeric_limits<int>::max();
    m_changedTop = std::numeric_limits<int>::max();
    m_changedRight = -1;
    m_changedBottom = -1;
}

QImage TForm2::picture(const QRect &area) const
{
    // The bitmap may have been replaced since it was drawn: only what both still cover.
    const QRect within = area
            & QRect(0, 0, m_source ? std::min(m_width, m_source->width()) : 0,
                    m_source ? std::min(m_height, m_source->height()) : 0);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (within.isEmpty() || image.isNull())
        return image;
    const QRgb paint = m_paintColour;
    const std::size_t bytes = static_cast<std::size_t>(within.width()) * sizeof(core::Colour);
    for (int row = within.top(); row <= within.bottom(); ++row) {
        // Both hold one 0xFFRRGGBB word per pixel.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row - area.top()))
                + (within.left() - area.left());
        std::memcpy(line,
                m_source->data() + static_cast<std::size_t>(row) * m_source->width()
                        + within.left(),
                bytes);
        const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width)
                + static_cast<std::size_t>(within.left());
        for (int column = 0; column < within.width();) {
            const std::size_t bit = first + static_cast<std::size_t>(column);
            const std::uint64_t word = m_painted[bit / 64] >> (bit % 64);
            if (word == 0) {
                // No painted pixel in the rest of this word.
                column += static_cast<int>(64 - bit % 64);
                continue;
            }
            column += std::countr_zero(word);
            if (column < within.width())
                line[column] = paint;
            ++column;
        }
    }
    return image;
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
    QPainter painter(this);
    const QRect canvasArea = area & QRect(0, 0, m_width, m_height);
    // A window the desktop keeps wider than a narrow bitmap shows its background beside it.
    for (const QRect &beside : QRegion(area).subtracted(QRegion(canvasArea)))
        painter.fillRect(beside, palette().window());
    if (!canvasArea.isEmpty())
        painter.drawImage(canvasArea.topLeft(), picture(canvasArea));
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

std::uint64_t Form2Preview::drawBytes(int width, int height) const
{
    return TForm2::drawBytes(width, height);
}

} // namespace bmptrace
