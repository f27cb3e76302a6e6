#include "startup.h"
#include "trace_state.h"

#include "platform/decimal_separator.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

// bmptrace: the main window and the hidden preview window on the message loop, until the main
// window is closed.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    bmptrace::TraceState state;
    // The numeric locale is the environment's once the application exists.
    state.core.decimalSeparator = platform::localeDecimalSeparator();
    platform::QtDialogs dialogs;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    return application.exec();
}
