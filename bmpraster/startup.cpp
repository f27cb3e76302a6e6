#include "startup.h"

#include <QGuiApplication>

namespace bmpraster {

std::unique_ptr<TForm1> createWindow(core::CoreState &state, core::Dialogs &dialogs)
{
    // The desktop entry bmpraster.desktop, from which the desktop takes the window's icon and
    // task bar entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("bmpraster"));
    return std::make_unique<TForm1>(state, dialogs);
}

} // namespace bmpraster
