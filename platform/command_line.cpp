#include "command_line.h"

#include "text.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

void describe(QCommandLineParser &parser, const QString &description)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(BMPGCODE_VERSION));
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
            QStringLiteral("FILE"), QStringLiteral("the image to open"), QStringLiteral("[FILE]"));
}

[[noreturn]] void refuse(const QCommandLineParser &parser, const QString &why)
{
    std::fprintf(stderr, "%s\n\n%s", qPrintable(why), qPrintable(parser.helpText()));
    std::exit(2);
}

} // namespace

void answerHelpOrVersion(int argc, char *argv[], const QString &description)
{
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describe(parser, description);
    // Options of the toolkit's own (-platform, -display …) are only known to the application
    // object; they are no error here.
    parser.parse(words);
    if (!parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("version")))
        return;
    // The answer names the program as it was started; a display is not needed for it.
    const QCoreApplication application(argc, argv);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    parser.showVersion();
}

StartupArguments startupArguments(const QCoreApplication &application, const QString &description)
{
    QCommandLineParser parser;
    describe(parser, description);
    if (!parser.parse(application.arguments()))
        refuse(parser, parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        refuse(parser, QStringLiteral("Only one FILE can be opened."));
    StartupArguments arguments;
    if (!positional.isEmpty())
        arguments.file = positional.front();
    return arguments;
}

void openOnceRunning(QObject &context, const StartupArguments &arguments,
        std::function<void(const std::string &)> open)
{
    if (!arguments.file)
        return;
    QMetaObject::invokeMethod(
            &context, [open = std::move(open), path = toUtf8(*arguments.file)] { open(path); },
            Qt::QueuedConnection);
}

} // namespace platform
