// The carving in the program view: the relief the canvas paints of a tiny program, and the
// view that carves it beside its thread, with the cutter its program names; the time with a
// rapid rate kept in the settings file; the picture kept as an image.

#include "support/scratch_folder.h"
#include "window_test_support.h"

#include "bmpraster/raster_generation.h"
#include "bmpraster/startup.h"
#include "bmptrace/startup.h"
#include "bmpview/viewer_window.h"
#include "core/listing.h"
#include "core/loading.h"
#include "support/ascii_bitmap.h"
#include "support/fake_dialogs.h"
#include "view/carving.h"
#include "view/qt/carving_picture.h"
#include "view/qt/program_canvas.h"
#include "view/qt/program_view.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using core::Cutter;
using core::CutterShape;
using view::CarvingPicture;
using view::ProgramCanvas;
using view::ProgramView;

std::shared_ptr<view::Toolpath> read(std::initializer_list<const char *> lines)
{
    auto toolpath = std::make_shared<view::Toolpath>();
    for (const char *line : lines)
        toolpath->addLine(line);
    return toolpath;
}

// A groove along X at Y 2 and a plunge at (6, 6), both 0.5 deep.
std::shared_ptr<view::Toolpath> grooveAndPlunge()
{
    return read({ "F100", "G00 Z1", "X1 Y2", "G01 Z-0.5", "X5", "G00 Z1", "X6 Y6", "G01 Z-0.5",
            "G00 Z1", "X0 Y0" });
}

int brightness(const QColor &colour)
{
    return colour.red() + colour.green() + colour.blue();
}

void expectColour(const QColor &seen, const QColor &expected)
{
    EXPECT_NEAR(seen.red(), expected.red(), 3) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), expected.green(), 3) << seen.name().toStdString();
    EXPECT_NEAR(seen.blue(), expected.blue(), 3) << seen.name().toStdString();
}

// The stock's top in the light wood of a flat surface; the floor of a flat cutter's groove in
// the deepest tone; a ball's groove and a V-bit's pit lit from the upper left, the slope that
// faces the lamp brighter than the one across from it; nothing beyond the cutter's radius.
TEST(CarvingCanvas, theReliefOfAGrooveAndAPlungeOfEachShape)
{
    for (const Cutter &cutter : { Cutter(CutterShape::Flat, 2), Cutter(CutterShape::Ball, 2),
                 Cutter(CutterShape::Vee, 2, 90) }) {
        SCOPED_TRACE(static_cast<int>(cutter.shape()));
        const auto toolpath = grooveAndPlunge();
        const view::GridShape grid = view::carvingGrid(*toolpath, cutter, 0.02, 0.02, 1 << 22);
        std::shared_ptr<const view::Carving> carving = view::carve(*toolpath, cutter, grid);
        ASSERT_TRUE(carving);
        ProgramCanvas canvas(std::make_shared<view::ToolpathPicture>(toolpath));
        canvas.setCarving(std::make_shared<CarvingPicture>(carving));
        canvas.setLayer(ProgramCanvas::Layer::Carving);
        canvas.resize(400, 400);
        const QImage image = canvas.grab().toImage();
        const auto at = [&](double x, double y) {
            return image.pixelColor(canvas.toScreen({ x, y }).toPoint());
        };
        expectColour(at(3, 4.5), CarvingPicture::tone(0));
        expectColour(at(6, 4.8), CarvingPicture::tone(0));
        expectColour(at(3, 3.3), CarvingPicture::tone(0));
        switch (cutter.shape()) {
        case CutterShape::Flat:
            expectColour(at(3, 2), CarvingPicture::tone(1));
            expectColour(at(6, 6.5), CarvingPicture::tone(1));
            break;
        case CutterShape::Ball:
            expectColour(at(3, 2), CarvingPicture::tone(1));
            EXPECT_GT(brightness(at(3, 1.5)), brightness(at(3, 2.5)) + 60);
            EXPECT_GT(brightness(at(6.5, 5.5)), brightness(at(5.5, 6.5)) + 60);
            break;
        case CutterShape::Vee:
            EXPECT_GT(brightness(at(3, 1.6)), brightness(at(3, 2.4)) + 60);
            EXPECT_GT(brightness(at(6.25, 5.75)), brightness(at(5.75, 6.25)) + 60);
            break;
        }
    }
}

void waitForCarving(const ProgramView &view)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (view.carving() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The view carves with the cutter the comment block names, beside its thread; the canvas
// then shows the relief, and a cutter chosen in the view carves again.
TEST(CarvingView, carvesWithTheProgramsCutterAndAChosenOne)
{
    const auto toolpath = read({ "(Marofej: gombvegu 2 mm)", "F100", "G00 Z1", "X1 Y2", "G01 Z-0.5",
            "X5", "G00 Z1", "X0 Y0" });
    ProgramView view(toolpath, QStringLiteral("faragás"));
    view.resize(900, 600);
    EXPECT_EQ(view.cutter().shape(), CutterShape::Ball);
    EXPECT_EQ(view.cutter().radius(), 1);
    EXPECT_FALSE(view.carving());
    view.showLayer(ProgramCanvas::Layer::Carving);
    EXPECT_EQ(view.findChild<QComboBox *>(QStringLiteral("layer"))->currentText(),
            QStringLiteral("Faragás"));
    waitForCarving(view);
    ASSERT_NE(view.canvas()->carving(), nullptr);
    // Beside the groove's axis a ball leaves the work higher than its floor.
    const double besideBall = view.canvas()->carving()->carving().depthAt(3, 2.6);
    EXPECT_GT(besideBall, 0.1);
    EXPECT_LT(besideBall, 0.45);
    const QImage image = view.canvas()->grab().toImage();
    const QColor groove = image.pixelColor(view.canvas()->toScreen({ 3, 2 }).toPoint());
    EXPECT_NE(groove, CarvingPicture::tone(0));
    EXPECT_NE(groove, QColor(Qt::white));

    view.setCutter(Cutter(CutterShape::Flat, 2));
    waitForCarving(view);
    ASSERT_NE(view.canvas()->carving(), nullptr);
    EXPECT_NEAR(view.canvas()->carving()->carving().depthAt(3, 2.6), 0.5, 1e-3);
    // The picture kept as an image is the whole relief.
    const QImage kept = view.exportedPicture();
    const view::Carving &carved = view.canvas()->carving()->carving();
    EXPECT_EQ(kept.width(), carved.columns(0));
    EXPECT_EQ(kept.height(), carved.rows(0));
    const testing_support::ScratchFolder folder;
    const QString path = QString::fromStdString(folder.path()) + QStringLiteral("/proof.png");
    ASSERT_TRUE(view.exportPicture(path));
    EXPECT_EQ(QImage(path).size(), kept.size());
    // The moves' picture, the program's colours on white.
    view.showLayer(ProgramCanvas::Layer::Moves);
    const QImage moves = view.exportedPicture();
    ASSERT_FALSE(moves.isNull());
    int white = 0, coloured = 0;
    for (int y = 0; y < moves.height(); ++y)
        for (int x = 0; x < moves.width(); ++x)
            (moves.pixelColor(x, y) == QColor(Qt::white) ? white : coloured) += 1;
    EXPECT_GT(white, coloured);
    EXPECT_GT(coloured, 0);
}

// Closing the view while it carves stops the carving at once.
TEST(CarvingView, closesWhileItCarves)
{
    auto toolpath = std::make_shared<view::Toolpath>();
    toolpath->addLine("F1000");
    for (int row = 0; row < 400; ++row)
        toolpath->addLine(
                ("G01 Z-1 X" + std::to_string(row % 2 ? 0 : 200) + " Y" + std::to_string(row * 0.5))
                        .c_str());
    auto view = std::make_unique<ProgramView>(toolpath, QString());
    view->setCutter(Cutter(CutterShape::Ball, 3));
    view->showLayer(ProgramCanvas::Layer::Carving);
    EXPECT_TRUE(view->carving());
    const auto start = std::chrono::steady_clock::now();
    view.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// With a rapid rate the travel counts at it, says so, and the rate is kept for the next
// view in the settings file's section of its own; an empty program has no moves to time.
TEST(CarvingView, theTimeWithARapidRateKeptInTheSettingsFile)
{
    const testing_support::ScratchFolder folder;
    view::ViewContext context;
    context.settingsPath = folder.path() + "/controllers.conf";
    // 10 mm cut and 100 mm of travel at F100: 66 s; the travel at 6000 mm/min: 1 s.
    const auto toolpath = read({ "F100", "G01 X10", "G00 Y100" });
    {
        ProgramView view(toolpath, QString(), nullptr, context);
        EXPECT_EQ(view.figureText("time"), QStringLiteral("0:01:06 (óra:perc:mp)"));
        view.setRapidRate(6000);
        EXPECT_EQ(view.figureText("time"), QStringLiteral("0:00:07 (óra:perc:mp)"));
        EXPECT_TRUE(view.figureText("timeNote").contains(QStringLiteral("6000 mm/perc")));
    }
    QFile file(QString::fromStdString(context.settingsPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[view]\nrapid-rate=6000\n"));
    ProgramView again(toolpath, QString(), nullptr, context);
    EXPECT_EQ(again.figureText("time"), QStringLiteral("0:00:07 (óra:perc:mp)"));

    ProgramView empty(read({ "G90", "M30" }), QString());
    EXPECT_EQ(empty.figureText("time"), QStringLiteral("nincs mozgás a programban"));
}

bool waitFor(const std::function<bool()> &done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A listing read beside the window's thread: the view waits with its progress, then shows
// the program as one read at once does; while the listing goes on and is cleared.
TEST(ReadingView, aListingIsReadBesideTheWindowsThread)
{
    core::Listing listing;
    listing.append("F100");
    for (int i = 1; i <= 5000; ++i)
        listing.append("G01 X" + std::to_string(i % 100) + " Y" + std::to_string(i / 100));
    ProgramView view(view::listingReader(listing.snapshot()), QStringLiteral("nagy"));
    listing.clear();
    listing.append("G00 X1");
    EXPECT_FALSE(view.isLoaded());
    EXPECT_EQ(view.canvas(), nullptr);
    ASSERT_TRUE(waitFor([&view] { return view.isLoaded(); }));
    EXPECT_EQ(view.figureText("lines").toStdString(), "5\u202F001");
    EXPECT_EQ(view.toolpath().figures().cutMoves, 5000u);
}

// Closing the view while it reads ends the reading at once; an error the reading raises is
// said in the view.
TEST(ReadingView, closesWhileItReadsAndSaysWhatWentWrong)
{
    auto waiting = std::make_unique<ProgramView>(
            ProgramView::ProgramReader([](core::BackgroundTask::Control &control) {
                while (!control.cancel)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return std::shared_ptr<const view::Toolpath>();
            }),
            QString());
    const auto start = std::chrono::steady_clock::now();
    waiting.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    ProgramView failing(
            ProgramView::ProgramReader(
                    [](core::BackgroundTask::Control &) -> std::shared_ptr<const view::Toolpath> {
                        throw std::runtime_error("A fájl nem olvasható: x.ngc");
                    }),
            QString());
    auto *state = failing.findChild<QLabel *>(QStringLiteral("readingState"));
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(waitFor(
            [state] { return state->text() == QStringLiteral("A fájl nem olvasható: x.ngc"); }));
    EXPECT_FALSE(failing.isLoaded());
}

// A double-click on a listing of more lines than are read at once returns before they are
// read: the view reads the lines the listing held at the click.
TEST(ReadingView, aLargeListingOpensItsViewAtOnce)
{
    testing_support::FakeDialogs dialogs;
    bmptrace::TraceState state;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    bmptrace::TForm1 &form = *windows.form1;
    ASSERT_TRUE(window_tests::showActive(form));
    form.port().clear(core::ListBox::ListBox1);
    form.port().append(core::ListBox::ListBox1, "F120");
    const std::size_t lines = view::linesReadAtOnce + 1;
    for (std::size_t i = 1; i < lines; ++i)
        form.port().append(core::ListBox::ListBox1, i % 2 ? "G01 Z-0.3 X10" : "G01 Z-0.3 X0");
    form.port().refresh(core::ListBox::ListBox1);
    QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    ProgramView *view = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<ProgramView *>(widget); found && found->isVisible())
            view = found;
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isLoaded());
    form.port().clear(core::ListBox::ListBox1);
    ASSERT_TRUE(waitFor([view] { return view->isLoaded(); }));
    EXPECT_EQ(view->toolpath().figures().lines, lines);
    view->close();
}

// bmpview reads a large file beside its thread: openFile returns before the program is read,
// the save waits for it.
TEST(ReadingView, bmpviewReadsALargeFileBesideItsThread)
{
    const testing_support::ScratchFolder folder;
    const QString path = QString::fromStdString(folder.path()) + QStringLiteral("/large.ngc");
    std::size_t lines = 1;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        std::string text = "F1000\n";
        while (text.size() <= static_cast<std::size_t>(bmpview::ViewerWindow::largeFile)) {
            text += "G01 X" + std::to_string(lines % 500) + ".25 Y" + std::to_string(lines / 500)
                    + ".5 Z-0.1\n";
            ++lines;
        }
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    bmpview::ViewerWindow window;
    ASSERT_TRUE(window.openFile(path));
    ASSERT_NE(window.view(), nullptr);
    EXPECT_FALSE(window.view()->isLoaded());
    EXPECT_FALSE(window.saveButton()->isEnabled());
    ASSERT_TRUE(waitFor([&window] { return window.view()->isLoaded(); }));
    EXPECT_EQ(window.view()->toolpath().figures().lines, lines);
    EXPECT_TRUE(window.saveButton()->isEnabled());
}

// The view's window within the screen: centred on it alone, beside an owner in the room the
// owner leaves when that room holds it, over it (still on the screen) when none does.
TEST(ViewPlacement, centredOnTheScreenOrBesideItsOwner)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget alone;
    view::placeWindow(alone);
    EXPECT_TRUE(room.contains(alone.geometry())) << room.width() << " " << room.height();
    EXPECT_LE(std::abs(alone.geometry().center().x() - room.center().x()), 20);

    QWidget owner;
    owner.setGeometry(room.left(), room.top() + 30, room.width() / 4, room.height() / 2);
    owner.show();
    QWidget beside;
    view::placeWindow(beside, &owner);
    EXPECT_TRUE(room.contains(beside.geometry()));
    EXPECT_FALSE(beside.geometry().intersects(owner.frameGeometry()));
    EXPECT_GT(beside.width(), room.width() / 2);

    owner.setGeometry(room.adjusted(20, 40, -20, -20));
    QWidget over;
    view::placeWindow(over, &owner);
    EXPECT_TRUE(room.contains(over.geometry()));
}

// Opened from bmpraster's listing, the view knows the image and the fields: it shows the
// image and the difference from it, here the overcut of a 3 mm flat cutter not allowed for
// on letters one pixel wide, with the share of each kind.
TEST(CarvingView, fromAConvertersListingTheDifferenceFromTheImage)
{
    testing_support::FakeDialogs dialogs;
    core::CoreState state;
    const std::unique_ptr<bmpraster::TForm1> form = bmpraster::createWindow(state, dialogs);
    ASSERT_TRUE(window_tests::showActive(*form));
    core::adoptBitmap(form->port(), state,
            testing_support::asciiBitmap({
                    "..........................",
                    "....#.....#.....#####.....",
                    "....#.....#.......#.......",
                    "....#######.......#.......",
                    "....#.....#.......#.......",
                    "....#.....#.....#####.....",
                    "..........................",
            }),
            false);
    form->port().setText(core::Field::Edit1, "13");
    form->port().setText(core::Field::Edit2, "3");
    form->port().setText(core::Field::Edit6, "3");
    bmpraster::generate(form->port(), dialogs, state);
    ASSERT_TRUE(dialogs.log.empty());
    QTest::mouseDClick(form->ListBox2->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    ProgramView *view = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<ProgramView *>(widget); found && found->isVisible())
            view = found;
    ASSERT_NE(view, nullptr);
    // Beside its owner, not over it.
    EXPECT_FALSE(view->frameGeometry().intersects(form->frameGeometry())
            && view->screen()->availableGeometry().width() > form->frameGeometry().width() + 500);
    EXPECT_EQ(view->cutter().shape(), CutterShape::Flat);
    EXPECT_EQ(view->cutter().radius(), 1.5);
    EXPECT_EQ(view->findChild<QComboBox *>(QStringLiteral("layer"))->count(), 4);
    view->showLayer(ProgramCanvas::Layer::Difference);
    waitForCarving(*view);
    ASSERT_NE(view->canvas()->carving(), nullptr);
    ASSERT_TRUE(view->canvas()->carving()->difference());
    const view::Difference &difference = *view->canvas()->carving()->difference();
    EXPECT_GT(difference.deeper, 20u); // the letters' pixels
    EXPECT_EQ(view->figureText("deeper"),
            QString::number(difference.deeperShare() * 100, 'f', 1) + QStringLiteral(" %"));
    EXPECT_TRUE(view->figureText("shallower").endsWith(QStringLiteral(" %")));
    // Red where the letters are cut away.
    const QImage image = view->canvas()->grab().toImage();
    const QPointF letter = view->canvas()->toScreen({ 4 * 0.5, 3 - 3 * 0.5 });
    EXPECT_EQ(image.pixelColor(letter.toPoint()), CarvingPicture::deeperColour());
    view->showLayer(ProgramCanvas::Layer::Image);
    const QImage shown = view->canvas()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(letter.toPoint()), QColor(Qt::black));
    view->close();
}

} // namespace
