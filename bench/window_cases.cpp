#include "window_cases.h"

#include "headless_cases.h"

#include "bmpraster/startup.h"
#include "bmptrace/startup.h"
#include "core/loading.h"
#include "platform/listing_view.h"
#include "support/fake_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// One application per case; each case runs in a child process of its own.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = { name, nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication instance(argc, argv);
    return instance;
}

long long bitmapBytes(const core::Bitmap &bitmap)
{
    return static_cast<long long>(bitmap.width()) * bitmap.height() * sizeof(core::Colour);
}

// When the windows were painted: an application-wide filter notes the time of every paint
// event, and of the first one that shows what the case waits for. A timer that fires every
// millisecond whenever the thread serves its events tells how long the window system waited.
class FrameRecorder : public QObject
{
public:
    explicit FrameRecorder(std::function<bool(QObject *)> awaited) : m_awaited(std::move(awaited))
    {
        QCoreApplication::instance()->installEventFilter(this);
        m_served.setInterval(1);
        QObject::connect(&m_served, &QTimer::timeout, [this] { m_serves.push_back(now()); });
        m_served.start();
    }
    ~FrameRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const double time = now();
            m_paints.push_back(time);
            if (m_awaitedAt < 0 && m_awaited(watched))
                m_awaitedAt = time;
        }
        return false;
    }

    // The figures of a run from start to end: the time to the awaited frame, the longest time
    // without a paint, and the frames (paints more than a millisecond apart begin a new one).
    std::string figures(double start, double end) const
    {
        double longestGap = 0;
        double previous = start;
        int frames = 0;
        for (double paint : m_paints) {
            if (paint < start || paint > end)
                continue;
            if (frames == 0 || paint - previous > 0.001)
                ++frames;
            longestGap = std::max(longestGap, paint - previous);
            previous = paint;
        }
        longestGap = std::max(longestGap, end - previous);
        char text[200];
        std::snprintf(text, sizeof text,
                "first frame %.0f ms, longest gap between paints %.0f ms (%d frames), events "
                "served at most %.0f ms apart",
                m_awaitedAt < 0 ? -1.0 : (m_awaitedAt - start) * 1000, longestGap * 1000, frames,
                longestWait(m_serves, start, end) * 1000);
        return text;
    }

private:
    static double longestWait(const std::vector<double> &times, double start, double end)
    {
        double longest = 0;
        double previous = start;
        for (double time : times)
            if (time >= start && time <= end) {
                longest = std::max(longest, time - previous);
                previous = time;
            }
        return std::max(longest, end - previous);
    }

    std::function<bool(QObject *)> m_awaited;
    std::vector<double> m_paints;
    double m_awaitedAt = -1;
    QTimer m_served;
    std::vector<double> m_serves;
};

std::string ratioNote(double windowSeconds, double headlessSeconds)
{
    char text[96];
    std::snprintf(text, sizeof text, "headless %.3f s, window %.2fx", headlessSeconds,
            windowSeconds / headlessSeconds);
    return text;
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
    core::adoptBitmap(form->port(), state, std::move(bitmap), false);
    form->CheckBox2->setChecked(blackDeepest);

    const double start = now();
    form->Button2->click();
    form->Button3->click();
    const double seconds = now() - start;
    const long long program = form->ListBox1->count();
    const long long saved = form->ListBox2->count();
    return { seconds, program + saved, fixedBytes,
        std::to_string(program) + " generated, " + std::to_string(saved) + " saved" };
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
    core::adoptBitmap(windows.form1->port(), state.core, std::move(bitmap), true);

    const double start = now();
    windows.form1->Button2->click();
    windows.form1->Button3->click();
    const double seconds = now() - start;
    return { seconds, windows.form1->ListBox1->count(), fixedBytes,
        windows.form1->Edit7->text().toStdString() };
}

Outcome rasterWindowFrames(const core::Bitmap &bitmap, const std::string &savePath)
{
    const double headless = rasterHeadless(bitmap, false, savePath).seconds;
    application();
    core::CoreState state;
    testing_support::FakeDialogs dialogs;
    const auto form = bmpraster::createWindow(state, dialogs);
    form->show();
    QCoreApplication::processEvents();
    core::adoptBitmap(form->port(), state, bitmap, false);
    platform::Gauge *gauge = form->Gauge1;
    FrameRecorder recorder(
            [gauge](QObject *watched) { return watched == gauge && gauge->percent() > 0; });

    const double start = now();
    form->Button2->click();
    const double end = now();
    return { end - start, form->ListBox1->count() + form->ListBox2->count(), 0,
        recorder.figures(start, end) + ", " + ratioNote(end - start, headless) };
}

Outcome traceWindowFrames(const core::Bitmap &bitmap, const std::string &savePath)
{
    const double headless = traceHeadless(bitmap, savePath).seconds;
    application();
    bmptrace::TraceState state;
    testing_support::FakeDialogs dialogs;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    QCoreApplication::processEvents();
    core::adoptBitmap(windows.form1->port(), state.core, bitmap, true);
    QLineEdit *status = windows.form1->Edit7;
    FrameRecorder recorder(
            [status](QObject *watched) { return watched == status && !status->text().isEmpty(); });

    const double start = now();
    windows.form1->Button2->click();
    const double end = now();
    return { end - start, windows.form1->ListBox1->count(), 0,
        recorder.figures(start, end) + ", " + ratioNote(end - start, headless) };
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
    return { seconds, windows.form1->ListBox1->count(),
        windowBytes + bitmapBytes(state.core.bitmap), windows.form1->Edit7->text().toStdString() };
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
