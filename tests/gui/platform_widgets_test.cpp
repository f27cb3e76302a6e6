#include "platform/gauge.h"
#include "platform/listing_model.h"
#include "platform/listing_view.h"
#include "platform/repaint_pacer.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// A gauge operation and what the gauge holds and shows after it.
struct GaugeStep
{
    enum Kind { Maximum, Progress, Step } kind;
    std::int64_t value;
    std::int64_t progress;
    std::int64_t maximum;
    const char *text;
    bool percentChanged;
};

TEST(Gauge, keepsProgressWithinItsRangeAndShowsWholePercent)
{
    const GaugeStep steps[] = {
        { GaugeStep::Progress, 40, 40, 100, "40%", true },
        { GaugeStep::Progress, 250, 100, 100, "100%", true }, // above the maximum
        { GaugeStep::Step, 0, 100, 100, "100%", false }, // at the maximum a step changes nothing
        { GaugeStep::Maximum, 3, 3, 3, "100%", false }, // a lower maximum lowers the progress
        { GaugeStep::Progress, 1, 1, 3, "33%", true },
        { GaugeStep::Step, 0, 2, 3, "66%", true }, // truncated, not rounded
        { GaugeStep::Progress, -5, 0, 3, "0%", true }, // below 0
        { GaugeStep::Maximum, 0, 0, 0, "0%", false }, // maximum 0 shows 0%
        { GaugeStep::Step, 0, 0, 0, "0%", false },
        { GaugeStep::Maximum, std::numeric_limits<std::int64_t>::max(), 0, INT64_MAX, "0%", false },
        { GaugeStep::Progress, std::numeric_limits<std::int64_t>::max(), INT64_MAX, INT64_MAX,
                "100%", true },
    };
    platform::Gauge gauge;
    EXPECT_EQ(gauge.progress(), 0);
    EXPECT_EQ(gauge.maximum(), 100);
    EXPECT_EQ(gauge.text(), QStringLiteral("0%"));
    int index = 0;
    for (const GaugeStep &s : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        bool changed = false;
        switch (s.kind) {
        case GaugeStep::Maximum:
            changed = gauge.setMaximum(s.value);
            break;
        case GaugeStep::Progress:
            changed = gauge.setProgress(s.value);
            break;
        case GaugeStep::Step:
            changed = gauge.step();
            break;
        }
        EXPECT_EQ(gauge.progress(), s.progress);
        EXPECT_EQ(gauge.maximum(), s.maximum);
        EXPECT_EQ(gauge.text().toStdString(), s.text);
        EXPECT_EQ(changed, s.percentChanged);
    }
}

TEST(Gauge, paintsABlueBarAsLongAsThePercentageOnWhiteInsideABorder)
{
    platform::Gauge gauge;
    gauge.resize(102, 25); // a 100-pixel inside: one pixel per percent
    gauge.setMaximum(4);
    gauge.setProgress(1);
    const QImage quarter = gauge.grab().toImage();
    EXPECT_EQ(quarter.pixel(0, 0), qRgb(0, 0, 0)); // border
    EXPECT_EQ(quarter.pixel(101, 24), qRgb(0, 0, 0));
    EXPECT_EQ(quarter.pixel(1, 2), qRgb(0, 0, 255)); // bar, clear of the text
    EXPECT_EQ(quarter.pixel(25, 2), qRgb(0, 0, 255)); // its last column: 25 percent
    EXPECT_EQ(quarter.pixel(26, 2), qRgb(255, 255, 255)); // background after it
    EXPECT_EQ(quarter.pixel(100, 2), qRgb(255, 255, 255));

    gauge.setMaximum(0);
    const QImage empty = gauge.grab().toImage();
    EXPECT_EQ(empty.pixel(1, 2), qRgb(255, 255, 255)); // 0%: no bar, no busy animation
}

// Counts what a model tells its views.
struct ModelSignals
{
    explicit ModelSignals(platform::ListingModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                [this](const QModelIndex &, int first, int last) {
                    ++insertions;
                    insertedFirst = first;
                    insertedLast = last;
                });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    int insertions = 0;
    int insertedFirst = -1;
    int insertedLast = -1;
    int resets = 0;
};

TEST(ListingView, holdsAMillionLinesAndAnnouncesThemInOneBatch)
{
    constexpr int lines = 1'000'000;
    platform::ListingView view;
    ModelSignals heard(view.listingModel());
    for (int i = 0; i < lines; ++i)
        view.append("G01 Z-0.3 X" + std::to_string(i) + " Y1");

    // Appending told the views nothing: no signal per line.
    EXPECT_EQ(heard.insertions, 0);
    EXPECT_EQ(view.listingModel().rowCount(), 0);
    EXPECT_EQ(view.count(), lines);
    EXPECT_EQ(view.item(0), "G01 Z-0.3 X0 Y1");
    EXPECT_EQ(view.item(lines - 1), "G01 Z-0.3 X999999 Y1");

    view.showAppended();
    EXPECT_EQ(heard.insertions, 1);
    EXPECT_EQ(heard.insertedFirst, 0);
    EXPECT_EQ(heard.insertedLast, lines - 1);
    EXPECT_EQ(view.listingModel().rowCount(), lines);
    EXPECT_EQ(view.listingModel().data(view.listingModel().index(lines - 1)).toString(),
            QStringLiteral("G01 Z-0.3 X999999 Y1"));
    view.showAppended(); // nothing new: nothing said
    EXPECT_EQ(heard.insertions, 1);

    view.clearLines();
    EXPECT_EQ(heard.resets, 1);
    EXPECT_EQ(view.count(), 0);
    EXPECT_EQ(view.listingModel().rowCount(), 0);
}

// Whether rect lies wholly inside the viewport of view.
bool onView(const platform::ListingView &view, const QRect &rect)
{
    return !rect.isEmpty() && view.viewport()->rect().contains(rect);
}

// Rows that fit the viewport of view whole.
int pageRows(const platform::ListingView &view)
{
    return view.viewport()->height() / platform::ListingView::designedItemHeight;
}

TEST(ListingView, pacedRepaintSelectsTheLastOfAMillionLinesAndScrollsItIntoView)
{
    constexpr int lines = 1'000'000;
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (int i = 0; i < lines - 1; ++i)
        view.append("G01 Z-0.3 X" + std::to_string(i) + " Y1");
    view.append("Sok sikert hozzá...");
    view.repaintPaced();

    const QModelIndex last = view.listingModel().index(lines - 1);
    EXPECT_EQ(view.listingModel().rowCount(), lines);
    EXPECT_EQ(view.currentIndex(), last);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(lines - 1, QModelIndex()));
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 1);
    EXPECT_TRUE(onView(view, view.visualRect(last)));
    EXPECT_EQ(view.visualRect(last).height(), platform::ListingView::designedItemHeight);
    EXPECT_EQ(view.indexAt(view.visualRect(last).center()), last);
    // The scroll bar counts rows and stands at its end: the last page of rows is on view.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), lines - pageRows(view));

    // Another step moves the selection on to the new last line.
    view.append("M30");
    view.repaintPaced();
    EXPECT_EQ(view.currentIndex().row(), lines);
    EXPECT_FALSE(view.selectionModel()->isRowSelected(lines - 1, QModelIndex()));
    EXPECT_TRUE(onView(view, view.visualRect(view.currentIndex())));
}

TEST(ListingView, rowsLieThirteenPixelsApartFromTheTopRowOnView)
{
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (int i = 0; i < 1000; ++i)
        view.append("line " + std::to_string(i));
    view.showAppended();
    view.scrollTo(view.listingModel().index(500), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(view.verticalScrollBar()->value(), 500);

    struct RowAt
    {
        int y;
        int row; // -1: none
    };
    const RowAt positions[] = {
        { 0, 500 }, // the top row on view
        { 12, 500 }, // its last pixel
        { 13, 501 }, // the next row's first pixel
        { 64, 504 }, // inside the fifth row
        { -1, 499 }, // just above the viewport: the row scrolled out upwards
        { -13, 499 }, // that row's first pixel
        { -14, 498 }, // the row above it
        { -6500, 0 }, // the first row
        { -6501, -1 }, // above it
        { 499 * 13, 999 }, // the last row
        { 500 * 13, -1 }, // below it
    };
    for (const RowAt &p : positions) {
        SCOPED_TRACE("y " + std::to_string(p.y));
        const QModelIndex index = view.indexAt(QPoint(5, p.y));
        EXPECT_EQ(index.isValid() ? index.row() : -1, p.row);
        if (p.row >= 0) {
            const QRect rect = view.visualRect(view.listingModel().index(p.row));
            EXPECT_EQ(rect.top(), (p.row - 500) * 13);
            EXPECT_EQ(rect.height(), 13);
            EXPECT_TRUE(rect.contains(QPoint(5, p.y)));
        }
    }
    EXPECT_EQ(view.visualRect(QModelIndex()), QRect());
}

// A list model of any number of made-up rows that counts what a view asks of it.
class CountingModel : public QAbstractListModel
{
public:
    explicit CountingModel(int rows) : m_rows(rows) { }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        ++indexCalls;
        return QAbstractListModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++dataCalls;
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("G01 X%1").arg(index.row()))
                                       : QVariant();
    }

    mutable long long indexCalls = 0;
    mutable long long dataCalls = 0;

private:
    int m_rows;
};

TEST(ListingView, reachesTheLastOfTheMostRowsAskingOnlyForTheRowsOnView)
{
    constexpr int rows = std::numeric_limits<int>::max(); // 13 pixels each: past an int of pixels
    CountingModel model(rows);
    platform::ListingView view;
    view.resize(193, 97);
    view.setModel(&model);
    view.show();
    model.indexCalls = 0;
    model.dataCalls = 0;

    const QModelIndex last = model.index(rows - 1, 0, QModelIndex());
    view.setCurrentIndex(last);
    view.scrollTo(last);
    const QImage image = view.viewport()->grab().toImage();

    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(view.verticalScrollBar()->value(), rows - pageRows(view));
    EXPECT_TRUE(onView(view, view.visualRect(last)));
    EXPECT_EQ(view.indexAt(view.visualRect(last).center()), last);
    const QModelIndex first = model.index(0, 0, QModelIndex());
    EXPECT_LT(view.visualRect(first).bottom(), 0); // far above, its position still an int
    // Measuring and painting what is on view: a few dozen questions, not billions.
    EXPECT_LT(model.dataCalls, 100);
    EXPECT_LT(model.indexCalls, 100);
}

TEST(ListingView, aClickSelectsTheRowUnderThePointerAndKeysMoveTheSelection)
{
    constexpr int lines = 100;
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (int i = 0; i < lines; ++i)
        view.append("line " + std::to_string(i));
    view.showAppended();
    const platform::ListingModel &model = view.listingModel();

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
            view.visualRect(model.index(3)).center());
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{ model.index(3) });

    const int page = pageRows(view);
    struct KeyStep
    {
        Qt::Key key;
        const char *name;
        int row;
    };
    const KeyStep steps[] = {
        { Qt::Key_Down, "Down", 4 },
        { Qt::Key_Up, "Up", 3 },
        { Qt::Key_PageDown, "PageDown", 3 + page },
        { Qt::Key_End, "End", lines - 1 },
        { Qt::Key_Down, "Down at the last row", lines - 1 }, // no row below the last
        { Qt::Key_PageUp, "PageUp", lines - 1 - page },
        { Qt::Key_Right, "Right", lines - 1 - page }, // sideways is no other row
        { Qt::Key_Home, "Home", 0 },
        { Qt::Key_Up, "Up at the first row", 0 },
    };
    for (const KeyStep &s : steps) {
        SCOPED_TRACE(s.name);
        QTest::keyClick(&view, s.key);
        EXPECT_EQ(view.currentIndex().row(), s.row);
        EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{ model.index(s.row) });
        EXPECT_TRUE(onView(view, view.visualRect(view.currentIndex())));
    }
}

TEST(ListingView, typingSelectsTheNextLineBeginningWithTheLettersTyped)
{
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (const char *line : { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "X1 Y2",
                 "G01 Z-.301 X2 Y2", "M5", "X0.0 Y0.0", "M30" })
        view.append(line);
    view.showAppended();

    // Letters typed in quick succession make one search; the case does not matter.
    view.keyboardSearch("g");
    EXPECT_EQ(view.currentIndex().row(), 0);
    view.keyboardSearch("0");
    EXPECT_EQ(view.currentIndex().row(), 3);
    view.keyboardSearch("1");
    EXPECT_EQ(view.currentIndex().row(), 5);
    view.keyboardSearch("x");
    EXPECT_EQ(view.currentIndex().row(), 5) << "no line begins with g01x";

    // A new search after a pause goes on below the current line and wraps round.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    view.keyboardSearch("m");
    EXPECT_EQ(view.currentIndex().row(), 6);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    view.keyboardSearch("M");
    EXPECT_EQ(view.currentIndex().row(), 8);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    view.keyboardSearch("m");
    EXPECT_EQ(view.currentIndex().row(), 6);
}

TEST(ListingView, paintsTheSelectedRowInTheHighlightColour)
{
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (const char *line : { "G00 Z2", "G01 Z-0.3 X1 Y2", "M30" })
        view.append(line);
    view.repaintPaced(); // selects "M30"

    const QImage image = view.viewport()->grab().toImage();
    const QPalette::ColorGroup group =
            view.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const int x = image.width() - 5; // right of every text
    EXPECT_EQ(QColor(image.pixel(x, 2 * 13 + 6)), view.palette().color(group, QPalette::Highlight));
    EXPECT_EQ(QColor(image.pixel(x, 6)), view.palette().color(group, QPalette::Base));
    EXPECT_EQ(QColor(image.pixel(x, 3 * 13 + 6)), view.palette().color(group, QPalette::Base));
}

TEST(ListingView, aLineWiderThanTheViewScrollsSidewaysUntilTheLinesAreCleared)
{
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (int i = 0; i < 30; ++i)
        view.append("G01 X" + std::to_string(i));
    view.repaintPaced();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

    // The wide line comes into view only as the last row is scrolled to; the scroll bar it
    // brings takes height from the viewport, and the row is still shown whole.
    for (int i = 30; i < 39; ++i)
        view.append("G01 X" + std::to_string(i));
    view.append(std::string(200, 'W'));
    view.showAppended();
    const QModelIndex wide = view.listingModel().index(39);
    view.scrollTo(wide);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    const QRect row = view.visualRect(wide);
    EXPECT_GT(row.width(), view.viewport()->width());
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), view.viewport()->rect().bottom());

    view.clearLines();
    view.repaintPaced();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.currentIndex().isValid());
}

// Counts its repaints.
struct CountingTarget : platform::PacedTarget
{
    void repaintPaced() override { ++repaints; }
    int repaints = 0;
};

TEST(RepaintPacer, repaintsAtOnceThenMarksUntilTheNextFrameOrTheFlush)
{
    // A frame of an hour: within the test no second frame comes.
    platform::RepaintPacer pacer(3'600'000'000'000);
    CountingTarget listing;
    CountingTarget gauge;

    pacer.request(listing); // nothing repainted yet: at once
    EXPECT_EQ(listing.repaints, 1);
    for (int i = 0; i < 1000; ++i) {
        pacer.request(listing);
        pacer.request(gauge);
    }
    EXPECT_EQ(listing.repaints, 1);
    EXPECT_EQ(gauge.repaints, 0);
    EXPECT_TRUE(pacer.hasPending());

    pacer.flush(); // each marked target once
    EXPECT_EQ(listing.repaints, 2);
    EXPECT_EQ(gauge.repaints, 1);
    EXPECT_FALSE(pacer.hasPending());
    pacer.flush(); // nothing marked: nothing repainted
    EXPECT_EQ(listing.repaints, 2);

    pacer.request(gauge);
    pacer.discard();
    pacer.flush();
    EXPECT_EQ(gauge.repaints, 1);
}

} // namespace
