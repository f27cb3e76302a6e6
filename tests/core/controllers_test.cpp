#include "core/controller_settings_file.h"
#include "core/controllers.h"
#include "core/errors.h"

#include "support/files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::Controller;
using core::ControllerSettings;
using core::Setting;
using testing_support::fileText;
using testing_support::writeText;

TEST(Controllers, keysNamesExtensionsAndFilters)
{
    EXPECT_EQ(core::controllerNamed("grbl"), Controller::Grbl);
    EXPECT_EQ(core::controllerNamed("linuxcnc"), Controller::LinuxCnc);
    EXPECT_EQ(core::controllerNamed("mach3"), Controller::Mach3);
    EXPECT_EQ(core::controllerNamed("GRBL"), std::nullopt);
    EXPECT_EQ(core::controllerNamed("txt"), std::nullopt);
    EXPECT_EQ(core::controllerFilter(Controller::Grbl), "GRBL 1.1 (*.nc) | *.nc");
    EXPECT_EQ(core::controllerFilter(Controller::LinuxCnc), "LinuxCNC (*.ngc) | *.ngc");
    EXPECT_EQ(core::controllerFilter(Controller::Mach3), "Mach3 / UCCNC (*.tap) | *.tap");
}

// Every setting's text as its key takes it, from the defaults.
TEST(Controllers, defaultSettingsAsTexts)
{
    EXPECT_EQ(core::settingsText(core::defaultSettings(Controller::Grbl)),
            "spindle=10000 spin-up=3 plunge-feed=60 safe-height=5 zero=work park=origin merge=on "
            "comments=on");
    for (const core::SettingRow &row : core::settingRows)
        EXPECT_EQ(core::settingNamed(row.key), row.setting);
    EXPECT_EQ(core::settingNamed("speed"), std::nullopt);
}

struct SettingCase
{
    Setting setting;
    const char *text;
    const char *stored; // its text once set; null when the text is refused
};

const SettingCase settingCases[] = {
    { Setting::SpindleSpeed, "12000", "12000" },
    { Setting::SpindleSpeed, " 8000 ", "8000" },
    { Setting::SpindleSpeed, "1", "1" },
    { Setting::SpindleSpeed, "100000", "100000" },
    { Setting::SpindleSpeed, "12000,0", "12000" },
    { Setting::SpindleSpeed, "0", nullptr },
    { Setting::SpindleSpeed, "100001", nullptr },
    { Setting::SpindleSpeed, "1200.5", nullptr }, // a whole number of revolutions
    { Setting::SpindleSpeed, "", nullptr },
    { Setting::SpinUpSeconds, "2,5", "2.5" },
    { Setting::SpinUpSeconds, "0", "0" }, // no pause
    { Setting::SpinUpSeconds, "600", "600" },
    { Setting::SpinUpSeconds, "600.5", nullptr },
    { Setting::SpinUpSeconds, "-1", nullptr },
    { Setting::PlungeFeed, "45.5", "45.5" },
    { Setting::PlungeFeed, "0", nullptr },
    { Setting::PlungeFeed, "1e2", nullptr },
    { Setting::SafeHeight, "10", "10" },
    { Setting::SafeHeight, "0,5", "0.5" },
    { Setting::SafeHeight, "0", nullptr }, // travel must stay above the surface
    { Setting::SafeHeight, "1000.001", nullptr },
    { Setting::Zero, "tool", "tool" },
    { Setting::Zero, "work", "work" },
    { Setting::Zero, "G54", nullptr },
    { Setting::Park, "stay", "stay" },
    { Setting::Park, "home", nullptr },
    { Setting::MergeRuns, "off", "off" },
    { Setting::MergeRuns, "no", nullptr },
    { Setting::Comments, "off", "off" },
    { Setting::Comments, "On", nullptr },
};

TEST(Controllers, settingsFromTheirTexts)
{
    for (const SettingCase &c : settingCases) {
        SCOPED_TRACE(std::string(core::settingRow(c.setting).key) + "=" + c.text);
        ControllerSettings settings = core::defaultSettings(Controller::Grbl);
        const ControllerSettings before = settings;
        const bool taken = core::setSetting(settings, c.setting, c.text);
        EXPECT_EQ(taken, c.stored != nullptr);
        if (c.stored)
            EXPECT_EQ(core::settingText(settings, c.setting), c.stored);
        else
            EXPECT_EQ(settings, before);
    }
}

// A scratch configuration home: the settings path follows XDG_CONFIG_HOME, then HOME.
class SettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        keep("XDG_CONFIG_HOME", m_config);
        keep("HOME", m_home);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    void TearDown() override
    {
        restore("XDG_CONFIG_HOME", m_config);
        restore("HOME", m_home);
    }

    static void keep(const char *name, std::optional<std::string> &value)
    {
        if (const char *text = std::getenv(name))
            value = text;
    }
    static void restore(const char *name, const std::optional<std::string> &value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    testing_support::ScratchFolder folder;
    std::optional<std::string> m_config;
    std::optional<std::string> m_home;
};

TEST_F(SettingsFile, pathFollowsTheConfigurationHomeThenTheHome)
{
    EXPECT_EQ(core::controllerSettingsPath(), folder / "config/bmpgcode/controllers.conf");
    ::setenv("HOME", folder.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // not absolute: not taken
    EXPECT_EQ(core::controllerSettingsPath(), folder / ".config/bmpgcode/controllers.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(core::controllerSettingsPath(), folder / ".config/bmpgcode/controllers.conf");
    ::unsetenv("HOME");
    EXPECT_EQ(core::controllerSettingsPath(), "");
}

TEST_F(SettingsFile, whatIsWrittenIsReadBackPerControllerKeepingOtherSections)
{
    const std::string path = core::controllerSettingsPath();
    ControllerSettings grbl = core::defaultSettings(Controller::Grbl);
    grbl.spindleSpeed = 18000;
    grbl.spinUpSeconds = 2.5;
    grbl.zero = core::WorkZero::ToolAtStart;
    grbl.mergeRuns = false;
    core::writeControllerSettings(path, Controller::Grbl, grbl); // the folders are made
    EXPECT_EQ(core::readControllerSettings(path, Controller::Grbl), grbl);
    EXPECT_EQ(core::readControllerSettings(path, Controller::Mach3),
            core::defaultSettings(Controller::Mach3));
    EXPECT_EQ(std::filesystem::status(folder / "config/bmpgcode").permissions(),
            std::filesystem::perms::owner_all);

    // Another part of the programs keeps its own section in the same file.
    writeText(path, fileText(path) + "[view]\nrapid=3000\n");
    ControllerSettings mach3 = core::defaultSettings(Controller::Mach3);
    mach3.park = core::Park::Stay;
    core::writeControllerSettings(path, Controller::Mach3, mach3);
    grbl.safeHeight = 12;
    core::writeControllerSettings(path, Controller::Grbl, grbl);
    EXPECT_EQ(fileText(path),
            "[grbl]\nspindle=18000\nspin-up=2.5\nplunge-feed=60\nsafe-height=12\nzero=tool\n"
            "park=origin\nmerge=off\ncomments=on\n"
            "[view]\nrapid=3000\n"
            "[mach3]\nspindle=10000\nspin-up=3\nplunge-feed=60\nsafe-height=5\nzero=work\n"
            "park=stay\nmerge=on\ncomments=on\n");
    EXPECT_EQ(core::readControllerSettings(path, Controller::Grbl), grbl);
    EXPECT_EQ(core::readControllerSettings(path, Controller::Mach3), mach3);
    EXPECT_EQ(std::filesystem::directory_iterator(folder / "config/bmpgcode")->path().filename(),
            "controllers.conf"); // no file left beside it
}

// A setting of another part of the programs, one line of its own section: written in place of
// the one there or at its section's end, the controllers' sections kept as they are.
TEST_F(SettingsFile, oneSettingOfItsOwnSection)
{
    const std::string path = core::controllerSettingsPath();
    EXPECT_EQ(core::readSetting(path, "view", "rapid"), std::nullopt); // no file yet
    core::writeSetting(path, "view", "rapid", "3000");
    EXPECT_EQ(fileText(path), "[view]\nrapid=3000\n");
    core::writeControllerSettings(path, Controller::Grbl, core::defaultSettings(Controller::Grbl));
    const std::string grbl = fileText(path).substr(std::string("[view]\nrapid=3000\n").size());
    core::writeSetting(path, "view", "rapid", "2500.5");
    core::writeSetting(path, "view", "light", "left");
    EXPECT_EQ(fileText(path), "[view]\nrapid=2500.5\nlight=left\n" + grbl);
    EXPECT_EQ(core::readSetting(path, "view", "rapid"), "2500.5");
    EXPECT_EQ(core::readSetting(path, "view", "spindle"), std::nullopt);
    EXPECT_EQ(core::readSetting(path, "grbl", "spindle"), "10000");
    writeText(path, "[grbl]\n rapid = 1 \n[view]\nx=1\n");
    core::writeSetting(path, "view", "rapid", "7");
    EXPECT_EQ(fileText(path), "[grbl]\n rapid = 1 \n[view]\nx=1\nrapid=7\n");
    EXPECT_EQ(core::readSetting(path, "grbl", "rapid"), "1");
    EXPECT_EQ(core::readSetting("", "view", "rapid"), std::nullopt); // no home: nothing kept
}

// Whatever the file holds, reading it gives settings: what it cannot take is the default.
TEST_F(SettingsFile, aBadFileGivesTheDefaultsForWhatItLacks)
{
    const std::string path = folder / "controllers.conf";
    const ControllerSettings defaults = core::defaultSettings(Controller::LinuxCnc);
    EXPECT_EQ(core::readControllerSettings(path, Controller::LinuxCnc), defaults); // missing
    EXPECT_EQ(core::readControllerSettings("", Controller::LinuxCnc), defaults); // no home

    writeText(path,
            "spindle=5000\n" // before any section
            "[ linuxcnc ]\r\n"
            "spindle = 24000 \r\n"
            "spin-up=-3\n" // out of range
            "plunge-feed\n" // no value
            "safe-height=abc\n"
            "park=stay\n"
            "colour=red\n" // no such setting
            "[grbl]\n"
            "merge=off\n"
            "\xff\xfe garbage\n");
    ControllerSettings expected = defaults;
    expected.spindleSpeed = 24000;
    expected.park = core::Park::Stay;
    EXPECT_EQ(core::readControllerSettings(path, Controller::LinuxCnc), expected);

    std::filesystem::remove(path);
    std::filesystem::create_directory(path); // a folder in its place
    EXPECT_EQ(core::readControllerSettings(path, Controller::LinuxCnc), defaults);
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); // never opened, so nothing waits
    EXPECT_EQ(core::readControllerSettings(path, Controller::LinuxCnc), defaults);
}

// A settings file kept elsewhere and linked into place stays linked: its target is written.
TEST_F(SettingsFile, aLinkedFileStaysALink)
{
    std::filesystem::create_directory(folder / "kept");
    writeText(folder / "kept/controllers.conf", "[view]\nrapid=3000\n");
    std::filesystem::create_symlink(folder / "kept/controllers.conf", folder / "link.conf");
    core::writeControllerSettings(
            folder / "link.conf", Controller::Grbl, core::defaultSettings(Controller::Grbl));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.conf"));
    EXPECT_EQ(fileText(folder / "kept/controllers.conf").substr(0, 18), "[view]\nrapid=3000\n");
    EXPECT_EQ(core::readControllerSettings(folder / "link.conf", Controller::Grbl),
            core::defaultSettings(Controller::Grbl));
}

TEST_F(SettingsFile, aFileThatCannotBeWrittenRaisesAndLeavesNothingBehind)
{
    const ControllerSettings settings = core::defaultSettings(Controller::Grbl);
    writeText(folder / "plain", "a file where a folder should be");
    EXPECT_THROW(core::writeControllerSettings(
                         folder / "plain/controllers.conf", Controller::Grbl, settings),
            core::InOutError);

    // A folder in the file's place cannot be replaced: it stays as it was, and the new file
    // made beside it is gone again.
    const std::string path = folder / "controllers.conf";
    std::filesystem::create_directory(path);
    writeText(path + "/inside", "kept");
    EXPECT_THROW(core::writeControllerSettings(path, Controller::Grbl, settings), core::InOutError);
    EXPECT_EQ(fileText(path + "/inside"), "kept");
    std::size_t names = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder.path()))
        ++names;
    EXPECT_EQ(names, 2u); // plain and the folder
}

} // namespace
