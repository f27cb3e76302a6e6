#include "conversion_command_line.h"

#include "command_line.h"
#include "conversion_state.h"

#include "batch/runner.h"
#include "core/controllers.h"
#include "core/fields.h"
#include "core/texts.h"
#include "platform/text.h"
#include "view/controller_writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace app {

using platform::toQString;

namespace {

const QString convertName = QStringLiteral("convert");
const QString outputName = QStringLiteral("output");
const QString outputDirName = QStringLiteral("output-dir");
const QString forceName = QStringLiteral("force");
const QString jobsName = QStringLiteral("jobs");
const QString quietName = QStringLiteral("quiet");
const QString controllerName = QStringLiteral("controller");

// The controllers' keys as the option takes them: "grbl|linuxcnc|mach3".
QString controllerKeys()
{
    QStringList keys;
    for (const core::ControllerRow &row : core::controllerRows)
        keys.append(toQString(row.key));
    return keys.join(QLatin1Char('|'));
}

// The option that sets a setting of the program written for a controller, with its help.
QCommandLineOption settingOption(const core::SettingRow &row)
{
    const core::ControllerSettings defaults = core::defaultSettings(core::Controller::Grbl);
    return { toQString(row.key),
        QStringLiteral("with --controller: %1; %2 when not given")
                .arg(toQString(row.meaning), toQString(core::settingText(defaults, row.setting))),
        toQString(row.valueName) };
}

// The controller and its settings the command line names, or nothing for the listing as it
// stands; a setting without --controller or a value its setting does not take is a wrong
// command line.
std::optional<batch::ControllerOutput> controllerOutput(QCommandLineParser &parser)
{
    if (!parser.isSet(controllerName)) {
        for (const core::SettingRow &row : core::settingRows)
            if (parser.isSet(toQString(row.key)))
                refuseCommandLine(
                        parser, QStringLiteral("--%1 needs --controller.").arg(toQString(row.key)));
        return std::nullopt;
    }
    const std::optional<core::Controller> controller =
            core::controllerNamed(argumentBytes(parser.value(controllerName)));
    if (!controller)
        refuseCommandLine(parser,
                QStringLiteral("--controller takes %1, not \"%2\".")
                        .arg(controllerKeys(), parser.value(controllerName)));
    // The built-in settings, never the ones the windows keep, so that the same command line
    // writes the same program on every machine.
    batch::ControllerOutput output{ *controller, core::defaultSettings(*controller),
        &view::controllerWriter() };
    for (const core::SettingRow &row : core::settingRows) {
        const QString name = toQString(row.key);
        if (parser.isSet(name)
                && !core::setSetting(
                        output.settings, row.setting, argumentBytes(parser.value(name))))
            refuseCommandLine(parser,
                    QStringLiteral("--%1 takes %2, not \"%3\".")
                            .arg(name, toQString(row.valueName), parser.value(name)));
    }
    return output;
}

// The option that types into a field, with its help.
QCommandLineOption fieldOption(const core::FieldRow &row)
{
    const QString otherwise = row.whenNotGiven
            ? toQString(row.whenNotGiven)
            : QStringLiteral("\"%1\" when not given, as the window starts")
                      .arg(toQString(row.initialText));
    return { toQString(row.option),
        QStringLiteral("with --convert: the field \"%1\" (%2); %3")
                .arg(toQString(row.caption), toQString(row.meaning), otherwise),
        toQString(row.valueName) };
}

// The fields the program's window has that an option types into.
bool typedByOption(const core::FieldRow &row, const batch::Program &program)
{
    return row.option && core::has(row.windows, program.window);
}

std::optional<std::string> valueIfSet(const QCommandLineParser &parser, const QString &name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    return argumentBytes(parser.value(name));
}

bool isFolder(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// What the option types into its field: the text as given, or for a choice field the item its
// word names.
std::optional<std::string> fieldText(
        const QCommandLineParser &parser, const core::FieldRow &row, const QString &name)
{
    std::optional<std::string> value = valueIfSet(parser, name);
    if (!value || !row.isChoice())
        return value;
    for (std::size_t i = 0; i < row.choices.words.size(); ++i)
        if (*value == row.choices.words[i])
            return std::string(row.choices.items[i]);
    QStringList words;
    for (const char *word : row.choices.words)
        words.append(toQString(word));
    refuseCommandLine(parser,
            QStringLiteral("--%1 takes %2, not \"%3\".")
                    .arg(name, words.join(QLatin1Char('|')), parser.value(name)));
}

} // namespace

bool asksForConversion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--convert") == 0)
            return true;
    }
    return false;
}

QList<QCommandLineOption> conversionOptions(const batch::Program &program)
{
    QList<QCommandLineOption> options{
        { convertName,
                QStringLiteral("convert every IN without a window (no display needed) and save "
                               "what \"%1\" saves: %2 --convert IN... [options]; Ctrl+C or "
                               "SIGTERM ends it by that signal (status 130 or 143 in a shell) "
                               "and leaves no partial program")
                        .arg(toQString(core::texts::saveButton),
                                QCoreApplication::applicationName()) },
        { { QStringLiteral("o"), outputName },
                QStringLiteral("with --convert and one IN: write the program to FILE as named "
                               "(nothing appended); - for standard output"),
                QStringLiteral("FILE") },
        { outputDirName,
                QStringLiteral("with --convert: write each program to DIR, named as its IN with "
                               "\".txt\" appended, or the controller's extension (without -o "
                               "and --output-dir: beside its IN)"),
                QStringLiteral("DIR") },
        { forceName,
                QStringLiteral("with --convert: replace existing files; otherwise an IN whose "
                               "file exists fails and the others go on") },
        { jobsName,
                QStringLiteral("with --convert: convert up to N inputs at the same time, as many "
                               "as the memory allows for their images (default: the number of "
                               "processor cores)"),
                QStringLiteral("N") },
        { { QStringLiteral("q"), quietName },
                QStringLiteral("with --convert: no progress lines (errors are still shown)") },
    };
    for (const core::FieldRow &row : core::fieldRows)
        if (typedByOption(row, program))
            options.append(fieldOption(row));
    for (const batch::BoxOption &box : program.boxes)
        options.append({ QString::fromUtf8(box.name),
                QStringLiteral("with --convert: tick the check box \"%1\" (unticked when not "
                               "given)")
                        .arg(toQString(box.caption)) });
    options.append({ controllerName,
            QStringLiteral("with --convert: write the program for the controller (%1: GRBL 1.1 "
                           ".nc, LinuxCNC .ngc, Mach3 / UCCNC .tap) instead of the listing as it "
                           "stands, with the settings below; a setting no option gives is the "
                           "built-in one, never the one the windows keep")
                    .arg(controllerKeys()),
            QStringLiteral("NAME") });
    for (const core::SettingRow &row : core::settingRows)
        options.append(settingOption(row));
    return options;
}

int convertFromCommandLine(
        int argc, char *argv[], const QString &description, const batch::Program &program)
{
    // No display is needed: the application object is the core one, which still sets the C
    // run-time's locale from the environment, as the window's does.
    const QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QList<QCommandLineOption> options = conversionOptions(program);
    describeCommandLine(parser, description, options);
    // The words as given, so that a file name of any bytes names its file.
    if (!parser.parse(argumentWords(argc, argv)))
        refuseCommandLine(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    std::vector<std::string> inputs;
    for (const QString &input : parser.positionalArguments())
        inputs.push_back(argumentBytes(input));
    if (inputs.empty())
        refuseCommandLine(parser, QStringLiteral("--convert needs at least one IN."));

    batch::RunOptions run;
    run.controller = controllerOutput(parser);
    batch::OutputChoice output;
    if (run.controller)
        output.extension = core::controllerRow(run.controller->controller).extension;
    if (parser.isSet(outputName) && parser.isSet(outputDirName))
        refuseCommandLine(parser, QStringLiteral("-o and --output-dir exclude each other."));
    if (parser.isSet(outputName)) {
        if (inputs.size() != 1)
            refuseCommandLine(parser, QStringLiteral("-o names the file of one IN."));
        output.kind = batch::OutputChoice::Kind::File;
        output.path = argumentBytes(parser.value(outputName));
    } else if (parser.isSet(outputDirName)) {
        const QString folder = parser.value(outputDirName);
        if (!isFolder(argumentBytes(folder)))
            refuseCommandLine(parser, QStringLiteral("--output-dir %1 is no folder.").arg(folder));
        output.kind = batch::OutputChoice::Kind::Folder;
        output.path = argumentBytes(folder);
    }

    run.jobs = std::max(1u, std::thread::hardware_concurrency());
    if (parser.isSet(jobsName)) {
        bool ok = false;
        const uint jobs = parser.value(jobsName).toUInt(&ok);
        if (!ok || jobs == 0)
            refuseCommandLine(parser, QStringLiteral("--jobs takes a whole number above 0."));
        run.jobs = jobs;
    }
    run.force = parser.isSet(forceName);
    run.showProgress = !parser.isSet(quietName) && ::isatty(STDERR_FILENO) == 1;
    for (const core::FieldRow &row : core::fieldRows)
        if (typedByOption(row, program))
            run.fields[row.field] = fieldText(parser, row, toQString(row.option));
    for (const batch::BoxOption &box : program.boxes)
        if (parser.isSet(QString::fromUtf8(box.name)))
            run.fields.boxes[static_cast<int>(box.box)] = true;

    return batch::runJobs(
            program, batch::planJobs(inputs, output), run, prepareConversionState, std::cerr);
}

} // namespace app
