#include "startup.h"

#include "app/application_setup.h"
#include "platform/program_icon.h"

#include <QApplication>

namespace bmpview {

void setUpViewer(QApplication &application)
{
    app::setUpApplication(application);
    // The desktop entry bmpview.desktop, from which the desktop takes the window's icon and
    // task bar entry; the icon is also set on the window itself, for the window managers that
    // do not look it up in the entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("bmpview"));
    QGuiApplication::setWindowIcon(platform::programIcon(QStringLiteral("bmpview")));
}

} // namespace bmpview
