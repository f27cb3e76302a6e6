#include "listing_view.h"

#include "text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

constexpr int itemHeight = ListingView::designedItemHeight;

// A widget position plus a pixel offset must still fit an int.
constexpr std::int64_t largestOffset = std::numeric_limits<int>::max() - QWIDGETSIZE_MAX;

// Rounds towards minus infinity, so that positions above the viewport map to rows above it.
std::int64_t rowsDown(int y)
{
    return y >= 0 ? y / itemHeight
                  : -((-static_cast<std::int64_t>(y) + itemHeight - 1) / itemHeight);
}

} // namespace

ListingView::ListingView(QWidget *parent)
    : QAbstractItemView(parent), m_model(new ListingModel(this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(m_model);
}

int ListingView::count() const
{
    const std::size_t size = m_model->size();
    return size > static_cast<std::size_t>(std::numeric_limits<int>::max())
            ? std::numeric_limits<int>::max()
            : static_cast<int>(size);
}

std::string ListingView::item(int index) const
{
    return std::string(m_model->listing().at(static_cast<std::size_t>(index)));
}

void ListingView::repaintPaced()
{
    m_model->showAppended();
    const int rows = m_model->rowCount();
    if (rows > 0) {
        const QModelIndex last = m_model->index(rows - 1);
        setCurrentIndex(last);
        scrollTo(last);
    }
    repaint();
}

int ListingView::rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int ListingView::topRow() const
{
    return verticalScrollBar()->value();
}

int ListingView::pageRows() const
{
    return std::max(1, viewport()->height() / itemHeight);
}

int ListingView::visibleRows() const
{
    return std::max(1, (viewport()->height() + itemHeight - 1) / itemHeight);
}

int ListingView::rowAt(int y) const
{
    const std::int64_t row = topRow() + rowsDown(y);
    return row >= 0 && row < rows() ? static_cast<int>(row) : -1;
}

int ListingView::rowTop(std::int64_t row) const
{
    const std::int64_t top = (row - topRow()) * itemHeight;
    return static_cast<int>(std::clamp<std::int64_t>(top, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

int ListingView::rowWidth() const
{
    return std::max(viewport()->width(), m_contentWidth);
}

int ListingView::textMargin() const
{
    // The margin Qt's own item views leave on either side of an item's text.
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

QRect ListingView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()
            || index.row() >= rows())
        return {};
    return { -horizontalOffset(), rowTop(index.row()), rowWidth(), itemHeight };
}

void ListingView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    const std::int64_t row = index.row();
    // Bringing a row on view may reveal a wider line and with it the horizontal scroll bar,
    // which takes height from the viewport: then the row is placed once more.
    for (int placing = 0; placing < 2; ++placing) {
        const int page = pageRows();
        const std::int64_t top = topRow();
        std::int64_t wanted = top;
        switch (hint) {
        case EnsureVisible:
            if (row < top)
                wanted = row;
            else if (row >= top + page)
                wanted = row - page + 1;
            break;
        case PositionAtTop:
            wanted = row;
            break;
        case PositionAtBottom:
            wanted = row - page + 1;
            break;
        case PositionAtCenter:
            wanted = row - (page - 1) / 2;
            break;
        }
        // The scroll bar keeps the value within its range.
        verticalScrollBar()->setValue(static_cast<int>(std::max<std::int64_t>(wanted, 0)));
        if (pageRows() == page)
            break;
    }
}

QModelIndex ListingView::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

void ListingView::reset()
{
    QAbstractItemView::reset();
    m_contentWidth = 0;
    updateGeometries();
}

QModelIndex ListingView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rows();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    std::int64_t row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= pageRows();
        break;
    case MovePageDown:
        row += pageRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // One column of rows: sideways is no other row (the keys scroll the lines instead).
        break;
    }
    row = std::clamp<std::int64_t>(row, 0, count - 1);
    return model()->index(static_cast<int>(row), 0, rootIndex());
}

int ListingView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int ListingView::verticalOffset() const
{
    return static_cast<int>(std::min<std::int64_t>(
            static_cast<std::int64_t>(topRow()) * itemHeight, largestOffset));
}

bool ListingView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void ListingView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    const std::int64_t first = std::max<std::int64_t>(topRow() + rowsDown(area.top()), 0);
    const std::int64_t last =
            std::min<std::int64_t>(topRow() + rowsDown(area.bottom()), rows() - 1);
    QItemSelection selection;
    if (first <= last)
        selection.select(model()->index(static_cast<int>(first), 0, rootIndex()),
                model()->index(static_cast<int>(last), 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion ListingView::visualRegionForSelection(const QItemSelection &selection) const
{
    const std::int64_t top = topRow();
    const std::int64_t bottom = top + visibleRows() - 1;
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        // Only the part on view: a range may span millions of rows.
        const std::int64_t first = std::max<std::int64_t>(range.top(), top);
        const std::int64_t last = std::min<std::int64_t>(range.bottom(), bottom);
        if (first <= last)
            region += QRect(-horizontalOffset(), rowTop(first), rowWidth(),
                    static_cast<int>(last - first + 1) * itemHeight);
    }
    return region;
}

void ListingView::updateGeometries()
{
    const int page = pageRows();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    vertical->setRange(0, std::max(0, rows() - page));
    if (!widenToVisibleRows())
        updateHorizontalRange();
    QAbstractItemView::updateGeometries();
}

void ListingView::updateHorizontalRange()
{
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontal->setPageStep(std::max(1, width));
    horizontal->setRange(0, std::max(0, m_contentWidth - width));
    settleScrollBars();
}

void ListingView::settleScrollBars()
{
    // Qt shows or hides a scroll bar only once the event loop runs again, but a paced repaint
    // must leave the last row in view of the viewport as it will be; so a bar that is to come
    // or go is laid out at once. Laying out resizes the viewport and so comes back here.
    if (m_settling || !isVisible())
        return;
    const auto unsettled = [this](const QScrollBar *bar) {
        return (bar->minimum() < bar->maximum()) != bar->isVisibleTo(this);
    };
    if (!unsettled(horizontalScrollBar()) && !unsettled(verticalScrollBar()))
        return;
    m_settling = true;
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layoutRequest);
    m_settling = false;
}

bool ListingView::widenToVisibleRows()
{
    const std::int64_t first = topRow();
    const std::int64_t last = std::min<std::int64_t>(first + visibleRows(), rows()) - 1;
    const QFontMetrics metrics = fontMetrics();
    const int margins = 2 * textMargin();
    int widest = m_contentWidth;
    for (std::int64_t row = first; row <= last; ++row) {
        const QString text =
                model()->data(model()->index(static_cast<int>(row), 0, rootIndex())).toString();
        widest = std::max(widest, metrics.horizontalAdvance(text) + margins);
    }
    if (widest == m_contentWidth)
        return false;
    m_contentWidth = widest;
    updateHorizontalRange();
    return true;
}

void ListingView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
}

void ListingView::scrollContentsBy(int dx, int dy)
{
    // The vertical scroll bar counts rows, the viewport moves by pixels. A move of more than the
    // viewport's height repaints all of it anyway, so the distance is capped before it could
    // overflow.
    const std::int64_t cap = viewport()->height() + itemHeight;
    const std::int64_t pixels =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(dy) * itemHeight, -cap, cap);
    QAbstractItemView::scrollContentsBy(dx, static_cast<int>(pixels));
    if (dy != 0)
        widenToVisibleRows();
}

void ListingView::paintEvent(QPaintEvent *event)
{
    const int count = rows();
    if (count == 0)
        return;
    const QRect area = event->rect();
    const std::int64_t top = topRow();
    const std::int64_t first = std::max<std::int64_t>(top + rowsDown(area.top()), 0);
    const std::int64_t last = std::min<std::int64_t>(top + rowsDown(area.bottom()), count - 1);

    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
            : isActiveWindow()                      ? QPalette::Active
                                                    : QPalette::Inactive;
    const QPalette &colours = palette();
    const QModelIndex current = currentIndex();
    const int left = -horizontalOffset();
    const int width = rowWidth();
    const int margin = textMargin();
    QPainter painter(viewport());
    for (std::int64_t row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(static_cast<int>(row), 0, rootIndex());
        const QRect band(left, rowTop(row), width, itemHeight);
        const bool selected = selectionModel()->isSelected(index);
        if (selected)
            painter.fillRect(band, colours.brush(group, QPalette::Highlight));
        painter.setPen(colours.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(band.adjusted(margin, 0, -margin, 0),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                model()->data(index).toString());
        if (index == current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = band;
            focus.backgroundColor =
                    colours.color(group, selected ? QPalette::Highlight : QPalette::Base);
            if (window()->testAttribute(Qt::WA_KeyboardFocusChange))
                focus.state |= QStyle::State_KeyboardFocusChange;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void ListingView::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || rows() == 0)
        return;
    const bool goingOn = m_sinceTyped.isValid()
            && m_sinceTyped.elapsed() < QApplication::keyboardInputInterval();
    m_sinceTyped.start();
    const std::string letters = toUtf8(search.toLower());
    m_typed = goingOn ? m_typed + letters : letters;

    auto begins = [this](std::string_view line) {
        if (line.size() < m_typed.size())
            return false;
        for (std::size_t i = 0; i < m_typed.size(); ++i) {
            const char c = line[i];
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != m_typed[i])
                return false;
        }
        return true;
    };
    const int count = rows();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // A search that goes on may stay on the current line; a new one starts below it.
    const int first = goingOn && current >= 0 ? current : current + 1;
    for (int step = 0; step < count; ++step) {
        const int row = (first + step) % count;
        if (begins(m_model->listing().at(static_cast<std::size_t>(row)))) {
            const QModelIndex index = m_model->index(row);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
            return;
        }
    }
}

void ListingView::keyPressEvent(QKeyEvent *event)
{
    // The lines are one column: Left and Right scroll them sideways.
    if (event->modifiers() == Qt::NoModifier
            && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left
                        ? QAbstractSlider::SliderSingleStepSub
                        : QAbstractSlider::SliderSingleStepAdd);
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void ListingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listingDoubleClicked();
}

} // namespace platform
