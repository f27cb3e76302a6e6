#include "scenario_dialogs.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr const char *bitmapFilter = "Bitmap file (*.bmp) | *.bmp";

std::string inCurrentFolder(const std::string &name)
{
    return QDir::currentPath().toStdString() + "/" + name;
}

TEST(ScenarioDialogs, returnsTheFullPathAndShowsTheAnswerAsWritten)
{
    std::ostringstream out;
    scenario::ScenarioDialogs dialogs(out);
    dialogs.answerOpen(2, "./fixtures/../dot10.bmp");
    dialogs.answerSave(3, "out//prog");

    EXPECT_EQ(dialogs.openFile(bitmapFilter, "."), inCurrentFolder("dot10.bmp"));
    EXPECT_EQ(dialogs.saveFile("Txt file (*.txt) | *.txt", "."), inCurrentFolder("out/prog"));
    EXPECT_EQ(out.str(),
            "open-dialog filter=\"Bitmap file (*.bmp) | *.bmp\" folder=\".\" -> "
            "./fixtures/../dot10.bmp\n"
            "save-dialog filter=\"Txt file (*.txt) | *.txt\" folder=\".\" -> out//prog\n");
    EXPECT_TRUE(dialogs.unusedAnswers().empty());
}

TEST(ScenarioDialogs, answersCancelAndNoWhenNothingIsQueued)
{
    std::ostringstream out;
    scenario::ScenarioDialogs dialogs(out);
    dialogs.answerOpen(2, std::nullopt);

    EXPECT_EQ(dialogs.openFile(bitmapFilter, "."), std::nullopt);
    EXPECT_EQ(dialogs.openFile(bitmapFilter, "."), std::nullopt);
    EXPECT_FALSE(dialogs.warningYesNo("The file /w/a.txt already exists. Overwite?"));
    EXPECT_EQ(out.str(),
            "open-dialog filter=\"Bitmap file (*.bmp) | *.bmp\" folder=\".\" -> cancel\n"
            "open-dialog filter=\"Bitmap file (*.bmp) | *.bmp\" folder=\".\" -> cancel (no "
            "answer)\n"
            "warning text=\"The file /w/a.txt already exists. Overwite?\" -> no (no answer)\n");
}

TEST(ScenarioDialogs, eachKindHasItsOwnQueueFirstInFirstOut)
{
    std::ostringstream out;
    scenario::ScenarioDialogs dialogs(out);
    dialogs.answerWarning(2, true);
    dialogs.answerSave(3, "a");
    dialogs.answerWarning(4, false);
    dialogs.answerOpen(5, "b.bmp");
    dialogs.answerSave(6, std::nullopt);

    EXPECT_TRUE(dialogs.warningYesNo("first"));
    EXPECT_EQ(dialogs.saveFile("f", "."), inCurrentFolder("a"));
    EXPECT_FALSE(dialogs.warningYesNo("second"));
    EXPECT_EQ(dialogs.unusedAnswers(), (std::vector<int>{ 5, 6 }));
}

TEST(ScenarioDialogs, boxesShowTheirTextsQuoted)
{
    std::ostringstream out;
    scenario::ScenarioDialogs dialogs(out);
    dialogs.message("Bmp / G-Code Vorlix v2.0 by XJQ", "Előbb nyisson meg egy BMP filet !");
    dialogs.error("Bmp / G-Code Trazor 2D v1.3 by XJQ", "'a\"b\\' is not a valid integer value");
    EXPECT_EQ(out.str(),
            "message title=\"Bmp / G-Code Vorlix v2.0 by XJQ\" text=\"Előbb nyisson meg egy BMP "
            "filet !\"\n"
            "error text=\"'a\\\"b\\\\' is not a valid integer value\"\n");
}

} // namespace
