#include "conversion_program.h"
#include "startup.h"

#include "core/core_state.h"
#include "platform/application_setup.h"
#include "platform/command_line.h"
#include "platform/conversion_command_line.h"
#include "platform/image_decoder.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

// bmpraster: the main window on the message loop, until it is closed.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("bmpraster"));
    const QString description =
            QStringLiteral("Engraves a greyscale image at depths that follow its grey values: "
                           "an image to G-code.");
    const batch::Program program = bmpraster::conversionProgram();
    // Converting needs no window and no display: it goes its own way before any application
    // object exists.
    if (platform::asksForConversion(argc, argv))
        return platform::convertFromCommandLine(argc, argv, description, program);
    const QList<QCommandLineOption> conversionOptions = platform::conversionOptions(program);
    platform::answerHelpOrVersion(argc, argv, description, conversionOptions);
    QApplication application(argc, argv);
    const platform::StartupArguments arguments =
            platform::startupArguments(application, description, conversionOptions);
    // After the command line, whose messages stay as --help prints them.
    platform::setUpApplication(application);
    core::CoreState state;
    // Loads read PNG, JPEG and the other formats besides .bmp.
    platform::installImageDecoder(state);
    platform::QtDialogs dialogs;
    const std::unique_ptr<bmpraster::TForm1> form1 = bmpraster::createWindow(state, dialogs);
    form1->show();
    platform::openOnceRunning(
            *form1, arguments, [&form1](const std::string &path) { form1->openFile(path); });
    return application.exec();
}
