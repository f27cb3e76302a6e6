#include "startup.h"
#include "viewer_window.h"

#include "app/command_line.h"
#include "app/window_system_check.h"
#include "view/qt/program_view.h"

#include <QApplication>

// bmpview: one saved G-code program in the program view, until its window is closed.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("bmpview"));
    const QString description = QStringLiteral(
            "Shows a G-code program: its moves, distances, deepest cut and machining time.");
    const char *fileArgument = "the program to open (.txt, .ngc, .nc, .gcode)";
    app::answerHelpOrVersion(argc, argv, description, {}, fileArgument);
    app::WindowSystemCheck check(QStringLiteral("bmpview"), {});
    QApplication application(argc, argv);
    check.passed();
    bmpview::setUpViewer(application);
    const app::StartupArguments arguments =
            app::startupArguments(application, description, {}, fileArgument);
    bmpview::ViewerWindow window;
    view::placeWindow(window);
    window.show();
    // Once the loop runs, so that the window is on the screen before any box or dialog.
    QMetaObject::invokeMethod(
            &window,
            [&window, file = arguments.file] {
                window.guarded([&window, &file] {
                    if (file)
                        window.openFile(*file);
                    else
                        window.chooseFile();
                });
            },
            Qt::QueuedConnection);
    return application.exec();
}
