#include "conversion_command_line.h"

#include "command_line.h"
#include "conversion_state.h"
#include "forms/form_texts.h"
#include "text.h"

#include "batch/runner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

const QString convertName = QStringLiteral("convert");
const QString outputName = QStringLiteral("output");
const QString outputDirName = QStringLiteral("output-dir");
const QString forceName = QStringLiteral("force");
const QString jobsName = QStringLiteral("jobs");
const QString quietName = QStringLiteral("quiet");
const QString widthName = QStringLiteral("width");
const QString depthName = QStringLiteral("depth");
const QString travelName = QStringLiteral("travel");
const QString feedName = QStringLiteral("feed");
const QString cutterName = QStringLiteral("cutter");

// The help of an option that types into a field.
QString fieldHelp(const char *caption, const QString &meaning, const QString &otherwise)
{
    return QStringLiteral("with --convert: the field \"%1\" (%2); %3")
            .arg(toQString(caption), meaning, otherwise);
}

QString initially(const char *text)
{
    return QStringLiteral("\"%1\" when not given, as the window starts").arg(toQString(text));
}

std::optional<std::string> valueIfSet(const QCommandLineParser &parser, const QString &name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    return toUtf8(parser.value(name));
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
                               "what \"%1\" saves: %2 --convert IN... [options]")
                        .arg(toQString(forms::texts::saveButton),
                                QCoreApplication::applicationName()) },
        { { QStringLiteral("o"), outputName },
                QStringLiteral("with --convert and one IN: write the program to FILE as named (no "
                               "\".txt\" appended); - for standard output"),
                QStringLiteral("FILE") },
        { outputDirName,
                QStringLiteral("with --convert: write each program to DIR, named as its IN with "
                               "\".txt\" appended (without -o and --output-dir: beside its IN)"),
                QStringLiteral("DIR") },
        { forceName,
                QStringLiteral("with --convert: replace existing files; otherwise an IN whose "
                               "file exists fails and the others go on") },
        { jobsName,
                QStringLiteral("with --convert: convert N inputs at the same time (default: the "
                               "number of processor cores)"),
                QStringLiteral("N") },
        { { QStringLiteral("q"), quietName },
                QStringLiteral("with --convert: no progress lines (errors are still shown)") },
        { widthName,
                fieldHelp(forms::texts::widthCaption, QStringLiteral("work width, mm"),
                        QStringLiteral("the image's width in pixels when not given; the height "
                                       "\"%1\" follows from the proportions")
                                .arg(toQString(forms::texts::heightCaption))),
                QStringLiteral("MM") },
        { depthName,
                fieldHelp(forms::texts::cutDepthCaption, QStringLiteral("cut depth, mm"),
                        initially(forms::texts::initialCutDepth)),
                QStringLiteral("MM") },
        { travelName,
                fieldHelp(forms::texts::travelHeightCaption, QStringLiteral("travel height, mm"),
                        initially(forms::texts::initialTravelHeight)),
                QStringLiteral("MM") },
        { feedName,
                fieldHelp(forms::texts::feedRateCaption, QStringLiteral("feed rate, mm / min"),
                        initially(forms::texts::initialFeedRate)),
                QStringLiteral("MM/MIN") },
        { cutterName,
                fieldHelp(forms::texts::cutterDiameterCaption,
                        QStringLiteral("cutter diameter, mm"),
                        initially(forms::texts::initialCutterDiameter)),
                QStringLiteral("MM") },
    };
    for (const batch::BoxOption &box : program.boxes)
        options.append({ QString::fromUtf8(box.name),
                QStringLiteral("with --convert: tick the check box \"%1\" (unticked when not "
                               "given)")
                        .arg(toQString(box.caption)) });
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
    if (!parser.parse(application.arguments()))
        refuseCommandLine(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    std::vector<std::string> inputs;
    for (const QString &input : parser.positionalArguments())
        inputs.push_back(toUtf8(input));
    if (inputs.empty())
        refuseCommandLine(parser, QStringLiteral("--convert needs at least one IN."));

    batch::OutputChoice output;
    if (parser.isSet(outputName) && parser.isSet(outputDirName))
        refuseCommandLine(parser, QStringLiteral("-o and --output-dir exclude each other."));
    if (parser.isSet(outputName)) {
        if (inputs.size() != 1)
            refuseCommandLine(parser, QStringLiteral("-o names the file of one IN."));
        output = { batch::OutputChoice::Kind::File, toUtf8(parser.value(outputName)) };
    } else if (parser.isSet(outputDirName)) {
        const QString folder = parser.value(outputDirName);
        if (!QFileInfo(folder).isDir())
            refuseCommandLine(parser, QStringLiteral("--output-dir %1 is no folder.").arg(folder));
        output = { batch::OutputChoice::Kind::Folder, toUtf8(folder) };
    }

    batch::RunOptions run;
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
    run.fields.width = valueIfSet(parser, widthName);
    run.fields.cutDepth = valueIfSet(parser, depthName);
    run.fields.travelHeight = valueIfSet(parser, travelName);
    run.fields.feedRate = valueIfSet(parser, feedName);
    run.fields.cutterDiameter = valueIfSet(parser, cutterName);
    for (const batch::BoxOption &box : program.boxes)
        if (parser.isSet(QString::fromUtf8(box.name)))
            run.fields.boxes[static_cast<int>(box.box)] = true;

    return batch::runJobs(
            program, batch::planJobs(inputs, output), run, prepareConversionState, std::cerr);
}

} // namespace platform
