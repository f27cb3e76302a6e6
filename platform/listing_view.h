#pragma once

#include "listing_model.h"
#include "repaint_pacer.h"

#include "core/listing.h"

#include <QListView>

#include <string>
#include <string_view>

namespace platform {

// The list box of a program listing: items of one height (13 pixels as designed), any number of
// them cheap. A paced repaint shows the lines appended so far, selects the last one and scrolls
// it into view, as a listing refresh does.
class ListingView : public QListView, public PacedTarget
{
    Q_OBJECT

public:
    static constexpr int designedItemHeight = 13;

    explicit ListingView(QWidget *parent = nullptr);

    // Items held, lines not yet shown by a paced repaint included.
    int count() const;
    // The item at index (below count()), UTF-8.
    std::string item(int index) const;

    const core::Listing &listing() const { return m_model->listing(); }
    ListingModel &listingModel() { return *m_model; }

    void append(std::string_view line) { m_model->append(line); }
    void clearLines() { m_model->clear(); }
    // Lets the view know of the appended lines, without selecting or repainting.
    void showAppended() { m_model->showAppended(); }

    // From PacedTarget
    void repaintPaced() override;

private:
    ListingModel *m_model; // a child of the view
};

} // namespace platform
