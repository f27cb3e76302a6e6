#include "measure.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

long long residentBytes()
{
    long long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

long long startPeak()
{
    // "5" resets the high-water mark of resident memory to what is resident now.
    if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    return residentBytes();
}

long long peakSince(long long start)
{
    long long peakKilobytes = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %lld kB", &peakKilobytes) == 1)
                break;
        std::fclose(status);
    }
    return peakKilobytes * 1024 - start;
}

namespace {

std::string &caseFilter()
{
    static std::string filter;
    return filter;
}

} // namespace

void onlyCasesContaining(const std::string &text)
{
    caseFilter() = text;
}

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Figures runCase(const std::string &name, const std::function<Outcome()> &body)
{
    if (name.find(caseFilter()) == std::string::npos)
        return {};
    std::fflush(stdout);
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        char report[512];
        try {
            const long long baseline = residentBytes();
            const Outcome outcome = body();
            std::snprintf(report, sizeof report, "%.3f %lld %lld %lld %lld %lld %s",
                    outcome.seconds, outcome.lines, outcome.fixedBytes, baseline,
                    outcome.estimateBytes, outcome.commandPeakBytes, outcome.note.c_str());
        } catch (const std::exception &error) {
            std::snprintf(report, sizeof report, "error %s", error.what());
        }
        const ssize_t written = write(channel[1], report, std::strlen(report));
        _exit(written > 0 ? 0 : 1);
    }
    close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);

    double seconds = 0;
    long long lines = 0, fixedBytes = 0, baseline = 0, estimate = 0, commandPeak = 0;
    char note[256] = "";
    if (std::sscanf(report.c_str(), "%lf %lld %lld %lld %lld %lld %255[^\n]", &seconds, &lines,
                &fixedBytes, &baseline, &estimate, &commandPeak, note)
            < 6) {
        std::printf("%-44s failed: %s\n", name.c_str(), report.c_str());
        return {};
    }
    const long long peak = static_cast<long long>(usage.ru_maxrss) * 1024;
    const double perLine =
            lines > 0 ? static_cast<double>(peak - baseline - fixedBytes) / lines : 0.0;
    std::printf("%-44s %8.3f s %10lld lines %8.1f MiB peak %6.1f B/line  %s\n", name.c_str(),
            seconds, lines, peak / 1048576.0, perLine, note);
    if (estimate > 0 && commandPeak > 0) {
        // The estimate covers what the generate command allocates, from its start to its end.
        std::printf("%-44s estimate %8.1f MiB beside the command's peak %8.1f MiB: %+.1f %%\n", "",
                estimate / 1048576.0, commandPeak / 1048576.0,
                100.0 * static_cast<double>(estimate - commandPeak) / commandPeak);
    }
    std::fflush(stdout);
    return { true, seconds, lines, perLine };
}

} // namespace bench
