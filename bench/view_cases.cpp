#include "view_cases.h"

#include "bmpraster/raster_generation.h"
#include "bmpview/viewer_window.h"
#include "core/parallel_work.h"
#include "core/saving.h"
#include "support/fake_dialogs.h"
#include "support/fake_form.h"
#include "view/carving.h"
#include "view/qt/program_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

// The offscreen application a view case runs in, once the program it opens is there: a file
// that cannot be read would end in a box that waits for a click.
std::unique_ptr<QApplication> viewerApplication(const std::string &path)
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = { name, nullptr };
    if (!QFileInfo(QString::fromStdString(path)).isFile())
        throw std::runtime_error("no program at " + path + " (run its write case first)");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

Outcome writeRasterProgram(core::Bitmap bitmap, const std::string &path)
{
    testing_support::FakeForm form;
    form.recording = false;
    form.set(core::Field::Edit1, std::to_string(bitmap.width()));
    form.set(core::Field::Edit2, std::to_string(bitmap.height()));
    testing_support::FakeDialogs dialogs;
    core::CoreState state;
    state.bitmap = std::move(bitmap);
    state.hasBitmap = true;
    const double start = now();
    bmpraster::generate(form, dialogs, state);
    core::writeListing(path, form.lines(core::ListBox::ListBox1));
    const long long lines = static_cast<long long>(form.lines(core::ListBox::ListBox1).size());
    return { now() - start, lines, 0, "written for the view cases" };
}

Outcome writeZigzagProgram(long long lines, const std::string &path)
{
    core::Listing listing;
    listing.append("F100");
    const double start = now();
    for (long long i = 0; i < lines; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "G01 X%d Y%.3f", i % 2 == 0 ? 100 : 0,
                static_cast<double>(i) * 100.0 / static_cast<double>(lines));
        listing.append(line);
    }
    core::writeListing(path, listing);
    return { now() - start, lines + 1, 0, "written for the view cases" };
}

Outcome viewProgram(const std::string &path)
{
    const std::unique_ptr<QApplication> application = viewerApplication(path);
    const long long before = residentBytes();

    const double start = now();
    bmpview::ViewerWindow window;
    window.resize(1000, 640);
    if (!window.openFile(QString::fromStdString(path)))
        throw std::runtime_error("the program could not be read");
    window.grab(); // the window on the screen, the program read beside it
    const double shown = now() - start;
    // The longest turn of the event loop is the longest the window does not answer.
    double longestTurn = 0;
    while (!window.view()->isLoaded()) {
        const double turn = now();
        QCoreApplication::processEvents();
        longestTurn = std::max(longestTurn, now() - turn);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    view::ProgramCanvas &canvas = *window.view()->canvas();
    canvas.grab(); // the first picture
    const double seconds = now() - start;
    const auto lines = static_cast<long long>(window.view()->toolpath().figures().lines);

    // The raster levels are drawn a step at a time while the window waits for the user.
    const double idleStart = now();
    const view::ToolpathPicture &picture = canvas.picture();
    while (!picture.ready()) {
        const double turn = now();
        QCoreApplication::processEvents();
        longestTurn = std::max(longestTurn, now() - turn);
    }
    const double idle = now() - idleStart;
    const long long held = residentBytes() - before; // every level made

    // Paints as the user sees them: fitted, then eight wheel steps in around the centre, each
    // drawn once.
    auto paint = [&canvas] {
        const double from = now();
        canvas.grab();
        return now() - from;
    };
    const double fitted = paint();
    const bool fittedFromRaster = canvas.lastPaintFromRaster();
    const QPointF centre(canvas.width() / 2.0, canvas.height() / 2.0);
    const double fittedScale = canvas.scale();
    double zooming = 0, deepest = 0;
    for (int step = 0; step < 8; ++step) {
        QWheelEvent wheel(centre, canvas.mapToGlobal(centre), QPoint(), QPoint(0, 240),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &wheel);
        const double t = paint();
        zooming = std::max(zooming, t);
        deepest = t;
    }
    char note[300];
    std::snprintf(note, sizeof note,
            "window shown %.3f s; held %.1f B/line; rasters drawn %.2f s idle, longest turn "
            "%.1f ms; paint fitted %.1f ms (%s), slowest zoomed %.1f ms, at %.0f× %.1f ms (%s)",
            shown, static_cast<double>(held) / static_cast<double>(lines), idle, longestTurn * 1e3,
            fitted * 1e3, fittedFromRaster ? "raster" : "moves", zooming * 1e3,
            canvas.scale() / fittedScale, deepest * 1e3,
            canvas.lastPaintFromRaster() ? "raster" : "moves");
    return { seconds, lines, 0, note };
}

Outcome carveProgram(const std::string &path)
{
    const std::unique_ptr<QApplication> application = viewerApplication(path);
    bmpview::ViewerWindow window;
    window.resize(1000, 640);
    if (!window.openFile(QString::fromStdString(path)))
        throw std::runtime_error("the program could not be read");
    while (!window.view()->isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    view::ProgramView &programView = *window.view();
    programView.canvas()->grab();
    const long long before = residentBytes();

    const double start = now();
    programView.setCutter(core::Cutter(core::CutterShape::Ball, 1));
    programView.showLayer(view::ProgramCanvas::Layer::Carving);
    double longestTurn = 0;
    while (programView.carving()) {
        const double turn = now();
        QCoreApplication::processEvents();
        longestTurn = std::max(longestTurn, now() - turn);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = now() - start;
    const view::CarvingPicture *carving = programView.canvas()->carving();
    if (!carving)
        throw std::runtime_error("the carving was not made");
    const long long held = residentBytes() - before;
    const view::GridShape &grid = carving->carving().grid();
    const double cells = static_cast<double>(grid.columns) * grid.rows;
    const double first = now();
    programView.canvas()->grab();
    const double painted = now() - first;
    char note[300];
    std::snprintf(note, sizeof note,
            "grid %d × %d cells of %.4f mm on %zu threads; carving %.2f B/cell, resident %.2f "
            "B/cell; longest turn %.1f ms; relief painted fitted %.1f ms",
            grid.columns, grid.rows, grid.cellWidth, core::workerCount(),
            static_cast<double>(carving->carving().memoryBytes()) / cells,
            static_cast<double>(held) / cells, longestTurn * 1e3, painted * 1e3);
    return { seconds, static_cast<long long>(programView.toolpath().figures().lines), 0, note };
}

} // namespace bench
