#include "platform/gauge.h"
#include "platform/listing_model.h"
#include "platform/listing_view.h"
#include "platform/repaint_pacer.h"

#include <QImage>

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

TEST(gauge, keeps_progress_within_its_range_and_shows_whole_percent)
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

TEST(gauge, paints_a_blue_bar_as_long_as_the_percentage_on_white_inside_a_border)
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

TEST(listing_view, holds_a_million_lines_and_announces_them_in_one_batch)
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

TEST(listing_view, paced_repaint_selects_the_last_line_and_scrolls_it_into_view)
{
    platform::ListingView view;
    view.resize(193, 97);
    view.show();
    for (int i = 0; i < 500; ++i)
        view.append("line " + std::to_string(i));
    view.append("Sok sikert hozzá...");
    view.repaintPaced();

    EXPECT_EQ(view.listingModel().rowCount(), 501);
    EXPECT_EQ(view.currentIndex().row(), 500);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(500, QModelIndex()));
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
    EXPECT_EQ(view.item(500), "Sok sikert hozzá...");
    EXPECT_EQ(view.visualRect(view.currentIndex()).height(),
            platform::ListingView::designedItemHeight);
}

// Counts its repaints.
struct CountingTarget : platform::PacedTarget
{
    void repaintPaced() override { ++repaints; }
    int repaints = 0;
};

TEST(repaint_pacer, repaints_at_once_then_marks_until_the_next_frame_or_the_flush)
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
