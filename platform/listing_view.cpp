#include "listing_view.h"

#include <QStyledItemDelegate>

#include <limits>

namespace platform {

namespace {

// Gives every item the designed height, so that the view never measures items one by one.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), m_height };
    }

private:
    int m_height;
};

} // namespace

ListingView::ListingView(QWidget *parent) : QListView(parent), m_model(new ListingModel(this))
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new FixedHeightDelegate(designedItemHeight, this));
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

} // namespace platform
