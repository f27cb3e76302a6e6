// The scenario runner: plays scenario files against the real windows of bmptrace and bmpraster
// under Qt's offscreen platform and prints what the user would have seen (docs/scenario-format.md).

#include "scenario_file.h"
#include "scenario_player.h"

#include <QApplication>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Runs one scenario file; returns its exit status (0, 1 or 2).
int runFile(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file.is_open()) {
        std::cerr << fileName << ": cannot be read\n";
        return 2;
    }
    std::ostringstream content;
    content << file.rdbuf();
    const scenario::ParsedScenario parsed = scenario::parseScenario(content.str());
    if (parsed.malformedLine != 0) {
        std::cerr << fileName << ':' << parsed.malformedLine << ": malformed line\n";
        return 2;
    }
    if (!parsed.hasProgram) {
        std::cerr << fileName << ": no program line\n";
        return 2;
    }
    return scenario::playScenario(parsed.actions, fileName, std::cout, std::cerr);
}

} // namespace

int main(int argc, char *argv[])
{
    // The same lines on every machine: the programs take their decimal separator from the
    // locale at start-up, so the runner always starts them in the C locale.
    // Changes: LC_ALL, and QT_QPA_PLATFORM when it is not set, for the whole process.
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::cerr << "usage: scenario_runner FILE...\n";
        return 2;
    }
    QApplication application(argc, argv);

    // Every file runs, and the status is that of the first one that failed.
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const int fileStatus = runFile(argv[i]);
        if (status == 0)
            status = fileStatus;
    }
    return status;
}
