#include "listing_model.h"

#include "text.h"

#include <algorithm>
#include <limits>

namespace platform {

ListingModel::ListingModel(QObject *parent) : QAbstractListModel(parent) { }

void ListingModel::append(std::string_view line)
{
    m_listing.append(line);
}

void ListingModel::clear()
{
    beginResetModel();
    m_listing.clear();
    m_shownRows = 0;
    m_cleared = true;
    endResetModel();
}

int ListingModel::rowsHeld() const
{
    // Views count rows in int; lines beyond that are held but never shown.
    return static_cast<int>(std::min<std::size_t>(
            m_listing.size(), static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

void ListingModel::showAppended()
{
    const int held = rowsHeld();
    if (held <= m_shownRows)
        return;
    beginInsertRows(QModelIndex(), m_shownRows, held - 1);
    m_shownRows = held;
    endInsertRows();
}

int ListingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownRows;
}

QVariant ListingModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shownRows)
        return {};
    return toQString(m_listing.at(static_cast<std::size_t>(index.row())));
}

} // namespace platform
