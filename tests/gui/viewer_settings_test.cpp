// bmpview's set-up under a HOME and XDG_CONFIG_HOME of their own, as the converters' is: its
// open dialog speaks Hungarian, and neither the dialog nor the view leaves a file behind. A
// process of its own, since Qt reads where the user's settings live once.

#include "bmpview/startup.h"
#include "bmpview/viewer_window.h"
#include "support/empty_home.h"
#include "support/scratch_folder.h"
#include "view/qt/program_view.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string g_home;
std::string g_config;

using testing_support::contents;

TEST(ViewerSetup, theOpenDialogIsHungarianAndNoFileIsWritten)
{
    ASSERT_TRUE(contents(g_home).isEmpty());
    const testing_support::ScratchFolder programs;
    const QString path = QString::fromStdString(programs.path()) + QStringLiteral("/a.ngc");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("F100\nG01 Z-0.5 X10\nG00 Z1\nX0 Y0\n");
    }
    bmpview::ViewerWindow window;
    view::placeWindow(window);
    window.show();
    ASSERT_TRUE(window.openFile(path));
    QString lookIn, cancel;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            lookIn = dialog->labelText(QFileDialog::LookIn);
            cancel = dialog->labelText(QFileDialog::Reject);
            dialog->reject();
        }
    });
    window.chooseFile();
    EXPECT_EQ(lookIn.toStdString(), "Keresés itt:");
    EXPECT_EQ(cancel.toStdString(), "Mégse");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    window.close();
    EXPECT_EQ(contents(g_home).join(", ").toStdString(), "");
    EXPECT_EQ(contents(g_config).join(", ").toStdString(), "");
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
    bmpview::setUpViewer(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
