#include "startup.h"

#include <QGuiApplication>
#include <QIcon>

namespace bmpraster {

std::unique_ptr<TForm1> createWindow(core::CoreState &state, core::Dialogs &dialogs)
{
    // The desktop entry bmpraster.desktop, from which the desktop takes the window's icon and
    // task bar entry; the icon is also set on the window itself, for the window managers that
    // do not look it up in the entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("bmpraster"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("bmpraster")));
    return std::make_unique<TForm1>(state, dialogs);
}

} // namespace bmpraster
