#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

namespace platform {

// What a program was started with.
struct StartupArguments
{
    std::optional<QString> file; // a file to load once the window shows
};

// What the FILE argument is, in the usage text.
inline constexpr const char *imageArgument = "the image to open";

// Answers --help and --version the usual way and ends the process, before any window or
// display is needed; with neither, returns and does nothing. description: one line of what
// the program does; fileArgument: what its FILE argument is.
void answerHelpOrVersion(int argc, char *argv[], const QString &description,
        const char *fileArgument = imageArgument);

// Reads the command line once the application object has taken its own options: a wrong
// option prints the usage to standard error and ends the process with status 2; a single FILE
// argument is the file to load.
StartupArguments startupArguments(const QCoreApplication &application, const QString &description,
        const char *fileArgument = imageArgument);

} // namespace platform
