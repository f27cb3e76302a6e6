#include "window_cases.h"

#include "bmpraster/startup.h"
#include "bmptrace/startup.h"
#include "core/loading.h"
#include "platform/listing_view.h"
#include "support/fake_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace bench {

namespace {

// One application per case; each case runs in a child process of its own.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication instance(argc, argv);
    return instance;
}

long long bitmapBytes(const core::Bitmap &bitmap)
{
    return static_cast<long long>(bitmap.width()) * bitmap.height() * sizeof(core::Colour);
}

} // namespace

Outcome rasterWindow(core::Bitmap bitmap, bool blackDeepest, const std::string &savePath)
{
    const long long beforeWindows = residentBytes();
    application();
    core::CoreState state;
    testing_support::FakeDialogs dialogs;
    dialogs.saveAnswers.push_back(savePath);
    const auto form = bmpraster::createWindow(state, dialogs);
    form->show();
    // The application and its empty window are there whatever the listing holds.
    const long long fixedBytes = bitmapBytes(bitmap) + (residentBytes() - beforeWindows);
    // What a load leaves behind (the load's own step), without reading a file.
    core::adoptBitmap(*form, state, std::move(bitmap), false);
    form->CheckBox2->setChecked(blackDeepest);

    const double start = now();
    form->Button2->click();
    form->Button3->click();
    const double seconds = now() - start;
    const long long program = form->ListBox1->count();
    const long long saved = form->ListBox2->count();
    return {seconds, program + saved, fixedBytes,
        std::to_string(program) + " generated, " + std::to_string(saved) + " saved"};
}

Outcome traceWindow(core::Bitmap bitmap, const std::string &savePath)
{
    const long long beforeWindows = residentBytes();
    application();
    bmptrace::TraceState state;
    testing_support::FakeDialogs dialogs;
    dialogs.saveAnswers.push_back(savePath);
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    const long long fixedBytes = bitmapBytes(bitmap) + (residentBytes() - beforeWindows);
    core::adoptBitmap(*windows.form1, state.core, std::move(bitmap), true);

    const double start = now();
    windows.form1->Button2->click();
    windows.form1->Button3->click();
    const double seconds = now() - start;
    // The preview holds a copy of the bitmap.
    return {seconds, windows.form1->ListBox1->count(), fixedBytes + bitmapBytes(state.core.bitmap),
        windows.form1->Edit7->text().toStdString()};
}

} // namespace bench
