#pragma once

#include "controllers.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The per-user file that keeps the settings last confirmed in "Vezérlő beállításai", one
// section per controller, as lines of "key=value" under "[grbl]" and the like:
//
//   [grbl]
//   spindle=12000
//   spin-up=2.5
//
// Sections and lines of other names are kept as they are when a section is written, so the
// same file can hold the settings of other parts of the programs.

// $XDG_CONFIG_HOME/bmpgcode/controllers.conf, or ~/.config/bmpgcode/controllers.conf when
// XDG_CONFIG_HOME is not set to an absolute path; empty when there is no home either, and
// then no settings are kept.
std::string controllerSettingsPath();

// The settings of the controller the file holds: each setting its line gives, the default
// for every setting the file lacks or gives in a form it cannot take. A missing, unreadable
// or malformed file gives the defaults; nothing is ever reported.
ControllerSettings readControllerSettings(const std::string &path, Controller controller);

// Writes the controller's section with every setting, keeping the rest of the file, through a
// new file in the same folder that takes the file's name once complete (the folder is made
// when missing). Raises InOutError when the file cannot be written; the old one stays.
void writeControllerSettings(
        const std::string &path, Controller controller, const ControllerSettings &settings);

// The value of one line "key=value" of a section of the file (the first such line), blanks
// around it left out; nothing when the file, the section or the line is missing.
std::optional<std::string> readSetting(
        const std::string &path, std::string_view section, std::string_view key);

// Writes the line "key=value" in the section, in place of the one there (the section made at
// the end of the file when missing), keeping every other line of the file, as
// writeControllerSettings does. Raises InOutError when the file cannot be written.
void writeSetting(const std::string &path, std::string_view section, std::string_view key,
        std::string_view value);

} // namespace core
