#include "conversion_program.h"
#include "startup.h"
#include "trace_state.h"

#include "platform/application_setup.h"
#include "platform/command_line.h"
#include "platform/conversion_command_line.h"
#include "platform/image_decoder.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

// bmptrace: the main window and the hidden preview window on the message loop, until the main
// window is closed.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("bmptrace"));
    const QString description =
            QStringLiteral("Mills the black lines of a drawing: a greyscale image to G-code.");
    const batch::Program program = bmptrace::conversionProgram();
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
    bmptrace::TraceState state;
    // Loads read PNG, JPEG and the other formats besides .bmp.
    platform::installImageDecoder(state.core);
    platform::QtDialogs dialogs;
    const bmptrace::Windows windows = bmptrace::createWindows(state, dialogs);
    windows.form1->show();
    platform::openOnceRunning(*windows.form1, arguments,
            [&windows](const std::string &path) { windows.form1->openFile(path); });
    return application.exec();
}
