#include "startup.h"

#include "core/core_state.h"
#include "platform/decimal_separator.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

// bmpraster: the main window on the message loop, until it is closed.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    core::CoreState state;
    // The numeric locale is the environment's once the application exists.
    state.decimalSeparator = platform::localeDecimalSeparator();
    platform::QtDialogs dialogs;
    const std::unique_ptr<bmpraster::TForm1> form1 = bmpraster::createWindow(state, dialogs);
    form1->show();
    return application.exec();
}
