// The programs' application set-up under a HOME and XDG_CONFIG_HOME of their own: the file
// dialogs and boxes speak Hungarian and leave no file behind. A process of its own, since Qt
// reads where the user's settings live once, the first time it needs them.

#include "app/application_setup.h"
#include "platform/qt_dialogs.h"
#include "support/empty_home.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string g_home;
std::string g_config;

using testing_support::contents;

// Closes the modal dialog that is running once the loop has shown it.
void cancelWhenShown()
{
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
    });
}

TEST(ApplicationSetup, aDialogLeavesNoFileUnderHomeOrTheConfigurationFolder)
{
    ASSERT_TRUE(contents(g_home).isEmpty());
    platform::QtDialogs dialogs;
    cancelWhenShown();
    EXPECT_FALSE(dialogs.openFile("Bitmap file (*.bmp) | *.bmp", "."));
    cancelWhenShown();
    EXPECT_FALSE(dialogs.saveFile("Txt file (*.txt) | *.txt", "."));
    cancelWhenShown();
    EXPECT_FALSE(dialogs.controllerSettings(
            core::Controller::Grbl, core::defaultSettings(core::Controller::Grbl)));
    EXPECT_EQ(contents(g_home).join(", ").toStdString(), "");
    EXPECT_EQ(contents(g_config).join(", ").toStdString(), "");
}

TEST(ApplicationSetup, qtTextsAreHungarianAndTheProgramsTextsStay)
{
    const auto dialog = platform::QtDialogs::makeOpenDialog("Bitmap file (*.bmp) | *.bmp", ".");
    EXPECT_EQ(dialog->labelText(QFileDialog::LookIn).toStdString(), "Keresés itt:");
    EXPECT_EQ(dialog->labelText(QFileDialog::Reject).toStdString(), "Mégse");
    EXPECT_EQ(dialog->nameFilters(), QStringList{ QStringLiteral("Bitmap file (*.bmp)") });

    const auto box =
            platform::QtDialogs::makeWarningBox("The file x.txt already exists. Overwite?");
    box->show();
    EXPECT_EQ(box->button(QMessageBox::Yes)->text().toStdString(), "&Igen");
    EXPECT_EQ(box->button(QMessageBox::No)->text().toStdString(), "&Nem");
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(box->text(), QStringLiteral("The file x.txt already exists. Overwite?"));
}

} // namespace

int main(int argc, char *argv[])
{
    const testing_support::EmptyHome home;
    g_home = home.home();
    g_config = home.config();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::setUpApplication(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
