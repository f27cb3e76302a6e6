#include <QApplication>

#include <gtest/gtest.h>

// The window tests need a Qt application and no display: without a platform named in the
// environment (as when the build lists the tests) they run offscreen.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
