#include "window_test_support.h"

#include "bmpraster/startup.h"
#include "bmptrace/startup.h"
#include "bmpview/viewer_window.h"
#include "core/memory_budget.h"
#include "core/version.h"
#include "support/fake_dialogs.h"
#include "support/fake_memory.h"
#include "view/qt/program_canvas.h"
#include "view/qt/program_view.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>

namespace {

using view::ProgramCanvas;
using view::ProgramView;
using view::ToolpathPicture;

std::shared_ptr<const ToolpathPicture> picture(std::initializer_list<const char *> lines)
{
    auto toolpath = std::make_shared<view::Toolpath>();
    for (const char *line : lines)
        toolpath->addLine(line);
    return std::make_shared<ToolpathPicture>(std::move(toolpath));
}

// A cut from the start along X to X10, then a travel move up to Y10.
const std::initializer_list<const char *> cutAndTravel = { "F100", "G01 X10", "G00 Y10" };

QColor pixel(const QImage &image, QPointF at)
{
    return image.pixelColor(at.toPoint());
}

// Whether the colour stands within `reach` pixels of at.
bool colourNear(const QImage &image, QPointF at, const QColor &colour, int reach)
{
    const QPoint centre = at.toPoint();
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.pixelColor(centre + QPoint(dx, dy)) == colour)
                return true;
    return false;
}

struct PaintCase
{
    const char *name;
    std::size_t vectorBudget;
    int reach; // how far from the exact spot a raster cell may put a line
};

TEST(ProgramCanvas, paintsACutAndADashedTravelMove)
{
    for (const PaintCase &c :
            { PaintCase{ "moves one by one", 1000, 1 }, PaintCase{ "from the rasters", 0, 2 } }) {
        SCOPED_TRACE(c.name);
        const auto prepared = picture(cutAndTravel);
        ProgramCanvas canvas(prepared);
        canvas.setVectorBudget(c.vectorBudget);
        canvas.resize(200, 200);
        const QImage image = canvas.grab().toImage();
        EXPECT_EQ(canvas.lastPaintFromRaster(), c.vectorBudget == 0);

        // Fitted: 10 mm across the 200 pixels less the margins, centred.
        EXPECT_DOUBLE_EQ(canvas.scale(), (200.0 - 2 * ProgramCanvas::fitMargin) / 10);
        EXPECT_EQ(canvas.toScreen({ 0, 0 }), QPointF(16, 184));
        EXPECT_EQ(canvas.toScreen({ 10, 10 }), QPointF(184, 16));

        // One depth only: the cut has the colour of the deepest class.
        const QColor cut = prepared->depthColour(0);
        EXPECT_EQ(cut, ToolpathPicture::classColour(255));
        for (double x : { 3.0, 5.0, 7.0 })
            EXPECT_TRUE(colourNear(image, canvas.toScreen({ x, 0 }), cut, c.reach)) << x;
        // The travel move is grey and dashed: grey pixels and gaps along it.
        int grey = 0, gaps = 0;
        const int column = canvas.toScreen({ 10, 0 }).toPoint().x();
        for (int y = canvas.toScreen({ 10, 8 }).toPoint().y();
                y <= canvas.toScreen({ 10, 2 }).toPoint().y(); ++y) {
            bool greyHere = false;
            for (int dx = -c.reach; dx <= c.reach; ++dx)
                greyHere = greyHere
                        || image.pixelColor(column + dx, y) == ToolpathPicture::travelColour();
            (greyHere ? grey : gaps) += 1;
        }
        EXPECT_GT(grey, 10);
        EXPECT_GT(gaps, 10);
        EXPECT_FALSE(colourNear(image, canvas.toScreen({ 10, 5 }), cut, 3));
        // Nothing where no move goes.
        EXPECT_EQ(pixel(image, canvas.toScreen({ 4, 6 })), QColor(Qt::white));
        // The start marked green, the end red (the outlines nine and five pixels out).
        const QColor start = pixel(image, canvas.toScreen({ 0, 0 }) + QPointF(0, -9));
        EXPECT_GT(start.green(), 100);
        EXPECT_LT(start.red(), 100);
        const QColor end = pixel(image, canvas.toScreen({ 10, 10 }) + QPointF(-5, 0));
        EXPECT_GT(end.red(), 150);
        EXPECT_LT(end.green(), 100);
    }
}

TEST(ProgramCanvas, makesTheOtherRasterLevelsWhileIdle)
{
    // Long enough for several levels: 100 travel moves zigzagging across 50 mm, 0.05 mm apart
    // (the cells are no finer than that).
    auto toolpath = std::make_shared<view::Toolpath>();
    toolpath->addLine("G00 Z2");
    for (int i = 0; i < 100; ++i)
        toolpath->addLine(
                ("X" + std::to_string(i % 2 * 50) + " Y" + std::to_string(i * 0.05)).c_str());
    const auto prepared = std::make_shared<ToolpathPicture>(std::move(toolpath));
    ASSERT_GT(prepared->levels(), 2);
    ProgramCanvas canvas(prepared);
    canvas.setVectorBudget(0);
    canvas.setStepWork(1000); // a few moves a step
    canvas.resize(200, 200);
    canvas.grab();
    EXPECT_FALSE(prepared->ready());
    // A step for each turn of the event loop, until every level is drawn.
    for (int turn = 0; turn < 10000 && !prepared->ready(); ++turn)
        QCoreApplication::processEvents();
    for (int level = 0; level < prepared->levels(); ++level)
        EXPECT_TRUE(prepared->levelReady(level)) << level;
}

// Moves across the whole work, one after the other a little further up: each crosses every
// column of the finest raster. Cuts at three depths, and travel between some of them.
std::shared_ptr<const ToolpathPicture> zigzag(int moves, bool withTravel)
{
    auto toolpath = std::make_shared<view::Toolpath>();
    toolpath->addLine("F100");
    for (int i = 0; i < moves; ++i) {
        const std::string x = i % 2 == 0 ? "100" : "0";
        const std::string y = std::to_string(i * 100.0 / moves);
        const std::string z = std::to_string(-0.1 * (1 + i % 3));
        const bool travel = withTravel && i % 5 == 4;
        toolpath->addLine(
                (travel ? "G00 Z2 X" + x + " Y" + y : "G01 Z" + z + " X" + x + " Y" + y).c_str());
    }
    return std::make_shared<ToolpathPicture>(std::move(toolpath));
}

// A step of drawing the rasters does the work it is given and at most one move more, however
// many moves there are: the window's thread is never held longer than that.
TEST(ToolpathPicture, aStepOfDrawingDoesBoundedWork)
{
    const auto picture = zigzag(2000, false);
    const std::size_t mostForOneMove = ToolpathPicture::moveWork + ToolpathPicture::finestCells + 2;
    for (const std::size_t work : { std::size_t(1), std::size_t(5000), std::size_t(100000) }) {
        SCOPED_TRACE(work);
        const std::size_t done = picture->drawStep(0, work);
        EXPECT_GE(done, work);
        EXPECT_LE(done, work + mostForOneMove);
    }
    EXPECT_FALSE(picture->ready());

    // The coarsest level comes first, and stands in for the finer ones until they are drawn.
    const auto fresh = zigzag(2000, false);
    const int coarsest = fresh->levels() - 1;
    EXPECT_EQ(fresh->shownLevel(0), coarsest);
    std::size_t steps = 0;
    while (!fresh->levelReady(coarsest)) {
        fresh->drawStep(0, 5000);
        ++steps;
    }
    EXPECT_GT(steps, 10u);
    EXPECT_FALSE(fresh->levelReady(0));
    EXPECT_EQ(fresh->shownLevel(0), coarsest);
    while (fresh->drawStep(0, 1 << 20) > 0) { }
    EXPECT_TRUE(fresh->ready());
    EXPECT_EQ(fresh->shownLevel(0), 0);
    EXPECT_EQ(fresh->drawStep(0), 0u);
}

// Drawn in many small steps, wanted level after wanted level, the rasters end as one large step
// draws them: the dashes of the travel moves run on across the steps, and deeper cuts hide the
// others whatever came first.
TEST(ToolpathPicture, drawnInSmallStepsAsAtOnce)
{
    const auto atOnce = zigzag(300, true);
    while (atOnce->drawStep(0, std::size_t(1) << 30) > 0) { }
    const auto inSteps = zigzag(300, true);
    for (int step = 0; !inSteps->ready(); ++step)
        inSteps->drawStep(step / 7 % inSteps->levels(), 97);
    ASSERT_EQ(atOnce->levels(), inSteps->levels());
    for (int level = 0; level < atOnce->levels(); ++level)
        EXPECT_TRUE(atOnce->level(level) == inSteps->level(level)) << level;
    // Both depths and the travel are on the finest level.
    const QImage &finest = atOnce->level(0);
    bool travel = false, shallow = false, deep = false;
    for (int y = 0; y < finest.height(); ++y)
        for (int x = 0; x < finest.width(); ++x) {
            const QColor colour = finest.pixelColor(x, y);
            travel = travel || colour == ToolpathPicture::travelColour();
            shallow = shallow || colour == atOnce->depthColour(0.1);
            deep = deep || colour == atOnce->depthColour(0.3);
        }
    EXPECT_TRUE(travel);
    EXPECT_TRUE(shallow);
    EXPECT_TRUE(deep);
}

// A program whose rasters take many steps: the first picture comes after one step, from the
// coarsest level as far as it is drawn; the event loop draws the rest, and the picture ends
// whole, as a small program's is at once.
TEST(ProgramCanvas, aLargeProgramIsDrawnAStepAtATime)
{
    const auto picture = zigzag(2000, false);
    ProgramCanvas canvas(picture);
    canvas.setVectorBudget(0);
    canvas.setStepWork(20000);
    canvas.resize(300, 300);
    canvas.grab();
    EXPECT_TRUE(canvas.lastPaintFromRaster());
    EXPECT_FALSE(picture->ready());
    int turns = 0;
    for (; turns < 100000 && !picture->ready(); ++turns)
        QCoreApplication::processEvents();
    EXPECT_TRUE(picture->ready());
    EXPECT_GT(turns, 10);
    const QImage image = canvas.grab().toImage();
    // The middle of the work is covered with cuts.
    const QColor middle = pixel(image, canvas.toScreen({ 50, 50 }));
    EXPECT_NE(middle, QColor(Qt::white));
}

// A raster of a thin grey stroke every 30 rows among a background cut deep, as bmpraster
// writes a drawing: fitted, and at every wheel step in, the strokes show as rows of their own
// colour, and the work shows no row or column the moves did not reach.
TEST(ProgramCanvas, thinStrokesShowFittedAndAtEveryZoomWithoutStripes)
{
    auto toolpath = std::make_shared<view::Toolpath>();
    toolpath->addLine("F100");
    const int width = 1200, height = 600; // 0.1 mm a pixel
    for (int row = 0; row < height; ++row) {
        const bool stroke = row % 30 == 15;
        const std::string y = " Y" + std::to_string((height - row) * 0.1);
        for (int column = 0; column < width; ++column)
            toolpath->addLine((std::string(stroke ? "G01 Z-0.05" : "G01 Z-0.3") + " X"
                    + std::to_string(column * 0.1) + y)
                                      .c_str());
    }
    const auto picture = std::make_shared<ToolpathPicture>(std::move(toolpath));
    ProgramCanvas canvas(picture);
    canvas.setVectorBudget(0);
    canvas.resize(300, 200);
    canvas.grab();
    while (!picture->ready())
        QCoreApplication::processEvents();
    const QColor deep = picture->depthColour(0.3);
    const QPointF centre(150, 100);
    for (int step = 0; step <= 6; ++step) {
        SCOPED_TRACE(step);
        const QImage image = canvas.grab().toImage();
        // The part of the work on view, a pixel in from its edges.
        const QRectF work = QRectF(canvas.toScreen({ 0, 60 }), canvas.toScreen({ 119.9, 0.1 }))
                                    .intersected(QRectF(0, 0, 300, 200))
                                    .adjusted(2, 2, -2, -2);
        int white = 0;
        for (int y = static_cast<int>(work.top()); y < work.bottom(); ++y)
            for (int x = static_cast<int>(work.left()); x < work.right(); x += 7)
                white += image.pixelColor(x, y) == QColor(Qt::white);
        EXPECT_EQ(white, 0);
        // Down the middle: rows in the strokes' colour where the strokes lie, the deep colour
        // between them.
        int strokeRows = 0, deepRows = 0;
        bool inStroke = false;
        for (int y = static_cast<int>(work.top()); y < work.bottom(); ++y) {
            const QColor colour = image.pixelColor(static_cast<int>(work.center().x()), y);
            if (colour == deep) {
                ++deepRows;
                inStroke = false;
            } else if (!inStroke) {
                ++strokeRows;
                inStroke = true;
                // A stroke lies within a row of cells of it.
                const double row = (60 - canvas.toMachine(QPointF(0, y)).y()) / 0.1;
                const double fromStroke = std::fabs(std::remainder(row - 15, 30.0));
                EXPECT_LE(fromStroke * 0.1 * canvas.scale(), 6.0) << y;
            }
        }
        const double rowsOnView = (work.height() / canvas.scale()) / 0.1;
        EXPECT_GE(strokeRows, static_cast<int>(rowsOnView / 30) - 1);
        EXPECT_GT(deepRows, strokeRows);
        QWheelEvent wheel(centre, canvas.mapToGlobal(centre), QPoint(), QPoint(0, 120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &wheel);
    }
}

TEST(ProgramCanvas, deeperCutsGetTheirOwnColour)
{
    const auto prepared = picture({ "F100", "G01 Z-.1 X10", "G01 Z-.3 Y10" });
    EXPECT_EQ(prepared->depthColour(0.1), ToolpathPicture::classColour(2)); // shallowest
    EXPECT_EQ(prepared->depthColour(0.3), ToolpathPicture::classColour(255)); // deepest
    EXPECT_NE(prepared->depthColour(0.1), prepared->depthColour(0.3));
    ProgramCanvas canvas(prepared);
    canvas.resize(200, 200);
    const QImage image = canvas.grab().toImage();
    EXPECT_TRUE(colourNear(image, canvas.toScreen({ 5, 0 }), prepared->depthColour(0.1), 1));
    EXPECT_TRUE(colourNear(image, canvas.toScreen({ 10, 5 }), prepared->depthColour(0.3), 1));
}

TEST(ProgramCanvas, wheelZoomsAroundThePointerAndFFitsAgain)
{
    ProgramCanvas canvas(picture(cutAndTravel));
    canvas.resize(200, 200);
    canvas.grab();
    const double fitted = canvas.scale();
    const QPointF pointer(60, 70);
    const QPointF under = canvas.toMachine(pointer);
    QWheelEvent wheel(pointer, canvas.mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    EXPECT_DOUBLE_EQ(canvas.scale(), fitted * 1.25 * 1.25);
    EXPECT_NEAR(canvas.toMachine(pointer).x(), under.x(), 1e-9);
    EXPECT_NEAR(canvas.toMachine(pointer).y(), under.y(), 1e-9);

    // Dragging pans by the distance dragged.
    const QPointF before = canvas.toScreen({ 0, 0 });
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&canvas, QPoint(130, 90));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(130, 90));
    EXPECT_EQ(canvas.toScreen({ 0, 0 }), before + QPointF(30, -10));

    for (Qt::Key key : { Qt::Key_F, Qt::Key_Home }) {
        QApplication::sendEvent(&canvas, &wheel);
        QTest::keyClick(&canvas, key);
        EXPECT_DOUBLE_EQ(canvas.scale(), fitted);
        EXPECT_EQ(canvas.toScreen({ 0, 0 }), QPointF(16, 184));
    }
}

TEST(ProgramView, showsTheFiguresInHungarian)
{
    // bmptrace's isolated pixel: a lift to X50 Y50, a plunge, home.
    auto toolpath = std::make_shared<view::Toolpath>();
    for (const char *line : { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "X50 Y50",
                 "G01 Z-0.3 X50 Y50", "G00 Z2", "M5", "X0.0 Y0.0", "M30", "G00 Z" })
        toolpath->addLine(line);
    ProgramView view(toolpath, QStringLiteral("próba"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("G-Code nézet – próba"));
    EXPECT_EQ(view.figureText("lines"), QStringLiteral("11"));
    EXPECT_EQ(view.figureText("unreadable"), QStringLiteral("1"));
    EXPECT_EQ(view.figureText("cutLength"), QStringLiteral("2.3 mm"));
    EXPECT_EQ(view.figureText("travelLength"), QStringLiteral("145.721 mm")); // 4.3 + 100√2
    EXPECT_EQ(view.figureText("deepestCut"), QStringLiteral("0.3 mm"));
    EXPECT_EQ(view.figureText("workArea"), QStringLiteral("X 50 … 50, Y 50 … 50 mm\n(0 × 0 mm)"));
    // 148.021 mm at 120 mm/min: 74.01 s, rounded up.
    EXPECT_EQ(view.figureText("time"), QStringLiteral("0:01:15 (óra:perc:mp)"));
    const auto *note = view.findChild<QLabel *>(QStringLiteral("timeNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("F120 mm/perc előtolással számolva; ")));
    EXPECT_TRUE(note->text().contains(QStringLiteral("felső becslés")));
    const auto *bad = view.findChild<QListWidget *>(QStringLiteral("unreadableLines"));
    ASSERT_NE(bad, nullptr);
    ASSERT_EQ(bad->count(), 1);
    EXPECT_EQ(bad->item(0)->text(), QStringLiteral("11. sor: G00 Z — hiányzó szám a betű után: Z"));
}

TEST(ProgramView, textsOfNumbersAndTimes)
{
    EXPECT_EQ(view::millimetreText(0), QStringLiteral("0"));
    EXPECT_EQ(view::millimetreText(-0.0001), QStringLiteral("0"));
    EXPECT_EQ(view::millimetreText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(view::millimetreText(0.3), QStringLiteral("0.3"));
    EXPECT_EQ(view::millimetreText(1234.56789), QStringLiteral("1234.568"));
    EXPECT_EQ(view::durationText(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(view::durationText(1.0), QStringLiteral("0:01:00"));
    EXPECT_EQ(view::durationText(1.001), QStringLiteral("0:01:01")); // rounded up
    EXPECT_EQ(view::durationText(61.5), QStringLiteral("1:01:30"));
}

// A feed rate typed wrong gives absurd times; the text stays a time, never an overflow.
TEST(ProgramView, absurdTimesStayTimes)
{
    const QString longest = QStringLiteral("1000000000000:00:00");
    const QString beyond = QStringLiteral("több mint ") + longest;
    const std::pair<double, QString> cases[] = {
        { 1e12 * 60, longest }, // a trillion hours
        { 1e12 * 60 - 1.0 / 60, QStringLiteral("999999999999:59:59") },
        { 1e12 * 60 + 1, beyond },
        { 1.5372286728091293e17, beyond }, // overflowed to -2562047788015215:-30:-8
        { 1e300, beyond },
        { std::numeric_limits<double>::infinity(), beyond },
        { std::numeric_limits<double>::quiet_NaN(), beyond },
    };
    for (const auto &[minutes, text] : cases)
        EXPECT_EQ(view::durationText(minutes), text) << minutes;
}

struct ShownCase
{
    const char *name;
    std::string bytes;
    const char *shown;
};

// The list of unreadable lines shows a line's bytes so that every one can be seen and no font
// is searched for a script: G-code and European text as it is, the rest by its codes.
TEST(ProgramView, unreadableBytesAreShownByTheirCodes)
{
    const ShownCase cases[] = {
        { "a line of G-code", "G01 Z-0,3 (mélység)", "G01 Z-0,3 (mélység)" },
        { "Greek and Cyrillic", "αβ жз", "αβ жз" },
        { "a tab stays", "X1\tY2", "X1\tY2" },
        { "a control character", std::string("X\0\x07", 3), "X\\x00\\x07" },
        { "a byte that is no UTF-8", "X\xFF\x80", "X\\xFF\\x80" },
        { "an overlong form", "\xC0\xAF", "\\xC0\\xAF" },
        { "a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80" },
        { "a character cut off", "\xE0\xA4", "\\xE0\\xA4" },
        { "Devanagari", "क", "\\u0915" },
        { "Sinhala", "අ", "\\u0D85" },
        { "a right-to-left mark", "\u200F", "\\u200F" },
        { "beyond the basic plane", "\U0001D800", "\\u1D800" },
    };
    for (const ShownCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view::shownText(c.bytes), QString::fromUtf8(c.shown));
    }
}

TEST(ProgramView, aVeryLongLineIsListedByItsBeginning)
{
    auto toolpath = std::make_shared<view::Toolpath>();
    const std::string line = "G01 Z-0," + std::string(std::size_t(3) << 20, '3');
    for (const std::string &text : { std::string("F100"), std::string("G01 X10"), line })
        toolpath->addLine(text);
    ProgramView view(toolpath, QStringLiteral("hosszú"));
    const auto *list = view.findChild<QListWidget *>(QStringLiteral("unreadableLines"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    // 8 + 3 MiB bytes, 200 of them shown.
    const QString left = QStringLiteral("3 145 536").replace(QLatin1Char(' '), QChar(0x202F));
    EXPECT_EQ(list->item(0)->text().toStdString(),
            (QStringLiteral("3. sor: ") + QString::fromStdString(line.substr(0, 200))
                    + QStringLiteral("… (még ") + left
                    + QStringLiteral(" bájt) — nem várt karakter: „,”"))
                    .toStdString());
    view.resize(1000, 640);
    view.grab(); // laid out and painted, as on the screen
}

// A file of random bytes: every line is unreadable, and listing them makes Qt look for no
// font of any script (it would warn about each one it cannot shape).
TEST(ProgramView, aBinaryFileIsListedWithoutFontWarnings)
{
    std::mt19937 random(26);
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>(random() % 256);
    auto toolpath = std::make_shared<view::Toolpath>(view::readProgramText(bytes));
    ASSERT_GT(toolpath->figures().unreadableLines, 100u);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                           const QString &message) { warnings.append(message); });
    {
        ProgramView view(toolpath, QStringLiteral("bináris"));
        view.resize(1000, 640);
        const auto *list = view.findChild<QListWidget *>(QStringLiteral("unreadableLines"));
        ASSERT_NE(list, nullptr);
        auto *scrolled = const_cast<QListWidget *>(list);
        for (int row = 0; row < list->count(); row += 10) {
            scrolled->scrollToItem(list->item(row));
            view.grab();
        }
    }
    qInstallMessageHandler(previous);
    for (const QString &warning : warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("OpenType"))) << warning.toStdString();
}

std::vector<ProgramView *> openViews()
{
    std::vector<ProgramView *> views;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *view = qobject_cast<ProgramView *>(widget); view && view->isVisible())
            views.push_back(view);
    return views;
}

void closeViews()
{
    for (ProgramView *view : openViews())
        view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void doubleClick(platform::ListingView *listing)
{
    QTest::mouseDClick(listing->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
}

TEST(ProgramViewWiring, bmptraceListingOpensItsViewAfterARunAndNotBefore)
{
    closeViews();
    testing_support::FakeDialogs dialogs;
    bmptrace::TraceState state;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    bmptrace::TForm1 &form = *windows.form1;
    ASSERT_TRUE(window_tests::showActive(form));
    doubleClick(form.ListBox1); // the usage text
    EXPECT_TRUE(openViews().empty());

    // What a generation leaves: the listing emptied, then its lines.
    form.port().clear(core::ListBox::ListBox1);
    for (const char *line : { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G01 Z-0.3 X30 Y80",
                 "G01 Z-0.3 X40 Y80", "G00 Z2", "M5", "X0.0 Y0.0", "M30" })
        form.port().append(core::ListBox::ListBox1, line);
    form.port().refresh(core::ListBox::ListBox1);
    doubleClick(form.ListBox1);
    const std::vector<ProgramView *> views = openViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->windowTitle(), QStringLiteral("G-Code nézet – Optimalizált G-Code"));
    EXPECT_EQ(views[0]->figureText("lines"), QStringLiteral("9"));
    EXPECT_EQ(views[0]->toolpath().figures().cutMoves, 2u);
    closeViews();
}

TEST(ProgramViewWiring, bmprasterOpensEitherListing)
{
    closeViews();
    testing_support::FakeDialogs dialogs;
    core::CoreState state;
    const std::unique_ptr<bmpraster::TForm1> form = bmpraster::createWindow(state, dialogs);
    ASSERT_TRUE(window_tests::showActive(*form));
    doubleClick(form->ListBox1); // the usage text
    doubleClick(form->ListBox2); // nothing yet
    EXPECT_TRUE(openViews().empty());

    form->port().clear(core::ListBox::ListBox1);
    form->port().clear(core::ListBox::ListBox2);
    for (const char *line : { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "G00 Z2", "X0 Y2",
                 "G01 Z-.301 X2 Y2", "G00 Z2", "M5", "X0.0 Y0.0", "M30" })
        form->port().append(core::ListBox::ListBox1, line);
    for (const char *line : { "G90 G80 G40 M3", "G92 X0 Y0 Z0", "F120", "G00 Z2", "X0 Y2",
                 "G01 Z-.301 X2 Y2", "G00 Z2", "M5", "X0.0 Y0.0", "M30" })
        form->port().append(core::ListBox::ListBox2, line);
    form->port().refresh(core::ListBox::ListBox1);
    form->port().refresh(core::ListBox::ListBox2);

    doubleClick(form->ListBox1);
    std::vector<ProgramView *> views = openViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->windowTitle(), QStringLiteral("G-Code nézet – Kigenerált G-Code"));
    EXPECT_EQ(views[0]->figureText("lines"), QStringLiteral("11"));
    closeViews();

    doubleClick(form->ListBox2);
    views = openViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->windowTitle(), QStringLiteral("G-Code nézet – Optimalizált G-Code"));
    EXPECT_EQ(views[0]->figureText("lines"), QStringLiteral("10"));
    closeViews();
}

TEST(ViewerWindow, opensAFileAndADroppedFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("first.ngc"));
    const QString second = folder.filePath(QStringLiteral("second.gcode"));
    for (const auto &[path, text] : { std::pair{ first, "F100\r\nG01 X10\r\nG00 Y10\r\n" },
                 std::pair{ second, "(two lines)\nG00 X5\n" } }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bmpview::ViewerWindow window;
    window.show();
    ASSERT_TRUE(window.openFile(first));
    ASSERT_NE(window.view(), nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("G-Code nézet – first.ngc"));
    EXPECT_EQ(window.view()->figureText("lines"), QStringLiteral("3"));
    EXPECT_EQ(window.view()->figureText("cutLength"), QStringLiteral("10 mm"));

    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(second) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("G-Code nézet – second.gcode"));
    EXPECT_EQ(window.view()->figureText("lines"), QStringLiteral("2"));
}

// A program larger than the memory left is refused with the memory box, before its text is
// read or before its lines are read into moves; the program on view stays.
TEST(ViewerWindow, aProgramTooLargeForTheMemoryLeftIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString shown = folder.filePath(QStringLiteral("shown.ngc"));
    const QString longText = folder.filePath(QStringLiteral("long-text.ngc"));
    const QString manyLines = folder.filePath(QStringLiteral("many-lines.ngc"));
    const std::pair<QString, std::string> files[] = {
        { shown, "F100\nG01 X10\n" },
        { longText, "(" + std::string(std::size_t(20) << 20, 'x') + ")\n" },
        { manyLines,
                [] {
                    std::string text;
                    for (int i = 0; i < 1'500'000; ++i)
                        text += "X1\n";
                    return text;
                }() },
    };
    for (const auto &[path, text] : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    bmpview::ViewerWindow window;
    ASSERT_TRUE(window.openFile(shown));
    view::ProgramView *const before = window.view();
    const testing_support::FakeMemory memory(std::uint64_t(40) << 20);
    for (const QString &path : { longText, manyLines }) {
        SCOPED_TRACE(path.toStdString());
        try {
            window.openFile(path);
            ADD_FAILURE() << "no refusal";
        } catch (const core::MemoryError &error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("Nincs elég memória: a G-Code programhoz kb. ", 0), 0u) << text;
            EXPECT_NE(text.find(" kell, de csak 40 MiB áll rendelkezésre. Semmi sem változott."),
                    std::string::npos)
                    << text;
        }
        EXPECT_EQ(window.view(), before);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("G-Code nézet – shown.ngc"));
    }
}

// A program from elsewhere, written for a controller: the comment block names bmpview and the
// file, and takes the depth and the feed rate from the program; a line the view cannot read
// refuses the save with a box that names it.
TEST(ViewerWindow, savesTheProgramShownForAController)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
    const QString program = folder.filePath(QStringLiteral("from elsewhere.gcode"));
    const QString broken = folder.filePath(QStringLiteral("broken.gcode"));
    for (const auto &[path, text] :
            { std::pair{ program, "F100\nG00 Z1\nX5\nG01 Z-0.5\nX10\nG00 Z1\nM30\n" },
                    std::pair{ broken, "F100\nG01 Z-0,5\nG02 X1 Y1 I1\n" } }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    testing_support::FakeDialogs dialogs;
    bmpview::ViewerWindow window(nullptr, &dialogs);
    window.show();
    EXPECT_FALSE(window.saveButton()->isEnabled()); // nothing shown yet
    EXPECT_EQ(window.saveButton()->text(), QStringLiteral("Mentés vezérlőnek…"));
    ASSERT_TRUE(window.openFile(program));
    ASSERT_TRUE(window.saveButton()->isEnabled());

    const std::string saved = folder.filePath(QStringLiteral("for grbl")).toStdString();
    dialogs.saveAnswers.push_back(saved);
    dialogs.settingsAnswers.push_back(core::defaultSettings(core::Controller::Grbl));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    ASSERT_FALSE(dialogs.log.empty());
    EXPECT_EQ(dialogs.log.front(),
            "save \"GRBL 1.1 (*.nc) | *.nc | LinuxCNC (*.ngc) | *.ngc | Mach3 / UCCNC (*.tap) | "
            "*.tap\" \""
                    + folder.path().toStdString() + "\" -> " + saved);
    QFile written(QString::fromStdString(saved + ".nc"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("(bmpview ")
            + QString::fromUtf8(core::programVersion())
            + QStringLiteral(" - GRBL 1.1)\n(Forras: from elsewhere.gcode)\n(Marasmelyseg: 0.5 "
                             "mm)\n(Maras sebesseg: 100 mm/perc)\n")))
            << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nG0 X5 Y0\nG1 Z-0.5 F60\nX10 F100\nG0 Z5\n")))
            << text.toStdString();

    ASSERT_TRUE(window.openFile(broken));
    dialogs.log.clear();
    dialogs.saveAnswers.push_back(folder.filePath(QStringLiteral("never")).toStdString());
    dialogs.saveTypes.push_back(2);
    dialogs.settingsAnswers.push_back(core::defaultSettings(core::Controller::Mach3));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.log.size(), 3u) << dialogs.log.back();
    EXPECT_EQ(dialogs.log[2],
            "error \"G-Code nézet – broken.gcode\" \"Vezérlőnek nem menthető: a program 2. sora "
            "nem olvasható: „G01 Z-0,5”.\"");
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("never.tap"))));
    qputenv("XDG_CONFIG_HOME", previous);
    if (previous.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
