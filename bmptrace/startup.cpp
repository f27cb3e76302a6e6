#include "startup.h"

#include "texts.h"

#include <QGuiApplication>

namespace bmptrace {

Windows createWindows(TraceState &state, core::Dialogs &dialogs)
{
    // The task bar's entry: the application's name and desktop file name; the display name
    // is left alone, since Qt would append it to every window title.
    QGuiApplication::setApplicationName(QString::fromUtf8(texts::applicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(texts::applicationTitle));

    Windows windows;
    windows.form1 = std::make_unique<TForm1>(state, dialogs);
    windows.form2 = std::make_unique<TForm2>();
    windows.form1->setPreviewWindow(windows.form2.get());
    return windows;
}

} // namespace bmptrace
