#include "window_cases.h"

#include "bmpraster/startup.h"
#include "bmptrace/startup.h"
#include "core/conversion.h"
#include "platform/listing_view.h"
#include "support/fake_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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

// What a load leaves behind, without reading a file.
template<typename Form>
void makeCurrent(core::CoreState &state, Form &form, core::Bitmap bitmap)
{
    form.Edit1->setText(QString::fromStdString(core::integerText(bitmap.width())));
    form.Edit2->setText(QString::fromStdString(core::integerText(bitmap.height())));
    state.aspectRatio = static_cast<double>(bitmap.width()) / bitmap.height();
    state.bitmap = std::move(bitmap);
    state.hasBitmap = true;
    form.Button2->setEnabled(true);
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
    makeCurrent(state, *form, std::move(bitmap));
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
    makeCurrent(state.core, *windows.form1, std::move(bitmap));

    const double start = now();
    windows.form1->Button2->click();
    windows.form1->Button3->click();
    const double seconds = now() - start;
    // The preview holds a copy of the bitmap.
    return {seconds, windows.form1->ListBox1->count(), fixedBytes + bitmapBytes(state.core.bitmap),
        windows.form1->Edit7->text().toStdString()};
}

Outcome traceWindowFromFile(const std::string &bmpPath, const std::string &savePath)
{
    const long long beforeWindows = residentBytes();
    application();
    bmptrace::TraceState state;
    testing_support::FakeDialogs dialogs;
    dialogs.saveAnswers.push_back(savePath);
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    const long long windowBytes = residentBytes() - beforeWindows;

    const double start = now();
    windows.form1->openFile(bmpPath);
    windows.form1->Button2->click();
    windows.form1->Button3->click();
    const double seconds = now() - start;
    // The bitmap and the preview's copy of it.
    return { seconds, windows.form1->ListBox1->count(),
        windowBytes + 2 * bitmapBytes(state.core.bitmap),
        windows.form1->Edit7->text().toStdString() };
}

Outcome traceStartupAndLoad(const std::string &bmpPath)
{
    const double start = now();
    // Loading the program and its libraries, which a process of its own pays and this one,
    // forked from the benchmark, has already paid.
    if (std::system(BMPTRACE_PROGRAM " --version >/dev/null") != 0)
        throw std::runtime_error("cannot run " BMPTRACE_PROGRAM);
    const double started = now();
    application();
    bmptrace::TraceState state;
    testing_support::FakeDialogs dialogs;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    QCoreApplication::processEvents();
    windows.form1->openFile(bmpPath);
    const double seconds = now() - start;
    char note[120];
    std::snprintf(note, sizeof note, "process %.3f s, windows and load %.3f s, %s x %s",
            started - start, seconds - (started - start),
            windows.form1->Edit1->text().toStdString().c_str(),
            windows.form1->Edit2->text().toStdString().c_str());
    return { seconds, 0, bitmapBytes(state.core.bitmap), note };
}

} // namespace bench
