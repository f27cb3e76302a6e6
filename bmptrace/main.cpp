#include "startup.h"
#include "trace_state.h"

#include "platform/application_setup.h"
#include "platform/command_line.h"
#include "platform/decimal_separator.h"
#include "platform/qt_dialogs.h"
#include "platform/text.h"

#include <QApplication>

// bmptrace: the main window and the hidden preview window on the message loop, until the main
// window is closed.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("bmptrace"));
    const QString description = QStringLiteral("Mills the black lines of a drawing: a greyscale image to G-code.");
    platform::answerHelpOrVersion(argc, argv, description);
    QApplication application(argc, argv);
    const platform::StartupArguments arguments =
            platform::startupArguments(application, description);
    // After the command line, whose messages stay as --help prints them.
    platform::setUpApplication(application);
    bmptrace::TraceState state;
    // The numeric locale is the environment's once the application exists.
    state.core.decimalSeparator = platform::localeDecimalSeparator();
    platform::QtDialogs dialogs;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    if (arguments.file)
        // Once the loop runs, so that the window is on the screen before any box it shows.
        QMetaObject::invokeMethod(
                windows.form1.get(),
                [&windows, path = platform::toUtf8(*arguments.file)] {
                    windows.form1->openFile(path);
                },
                Qt::QueuedConnection);
    return application.exec();
}
