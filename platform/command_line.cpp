#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

void describe(QCommandLineParser &parser, const QString &description, const char *fileArgument)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(BMPGCODE_VERSION));
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
            QStringLiteral("FILE"), QString::fromUtf8(fileArgument), QStringLiteral("[FILE]"));
}

[[noreturn]] void refuse(const QCommandLineParser &parser, const QString &why)
{
    std::fprintf(stderr, "%s\n\n%s", qPrintable(why), qPrintable(parser.helpText()));
    std::exit(2);
}

} // namespace

void answerHelpOrVersion(
        int argc, char *argv[], const QString &description, const char *fileArgument)
{
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describe(parser, description, fileArgument);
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

StartupArguments startupArguments(
        const QCoreApplication &application, const QString &description, const char *fileArgument)
{
    QCommandLineParser parser;
    describe(parser, description, fileArgument);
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

} // namespace platform
