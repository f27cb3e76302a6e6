#include "startup.h"

#include "core/core_state.h"
#include "platform/application_setup.h"
#include "platform/command_line.h"
#include "platform/decimal_separator.h"
#include "platform/qt_dialogs.h"
#include "platform/text.h"

#include <QApplication>

// bmpraster: the main window on the message loop, until it is closed.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("bmpraster"));
    const QString description = QStringLiteral("Engraves a greyscale image at depths that follow its grey values: "
                           "an image to G-code.");
    platform::answerHelpOrVersion(argc, argv, description);
    QApplication application(argc, argv);
    const platform::StartupArguments arguments =
            platform::startupArguments(application, description);
    // After the command line, whose messages stay as --help prints them.
    platform::setUpApplication(application);
    core::CoreState state;
    // The numeric locale is the environment's once the application exists.
    state.decimalSeparator = platform::localeDecimalSeparator();
    platform::QtDialogs dialogs;
    const std::unique_ptr<bmpraster::TForm1> form1 = bmpraster::createWindow(state, dialogs);
    form1->show();
    if (arguments.file)
        // Once the loop runs, so that the window is on the screen before any box it shows.
        QMetaObject::invokeMethod(
                form1.get(), [&form1, path = platform::toUtf8(*arguments.file)] {
                    form1->openFile(path);
                },
                Qt::QueuedConnection);
    return application.exec();
}
