// The benchmark: makes its own synthetic images and prints one line per case with wall time,
// lines, peak memory and memory per line above the bitmap. It passes or fails nothing.
//
//   bench [--quick]   --quick leaves out the 2000-pixel images and the literal scan

#include "headless_cases.h"
#include "measure.h"
#include "synthetic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFile(const std::string &name)
{
    const char *folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/bench-" + std::to_string(getpid()) + "-"
            + name;
}

} // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::string savePath = scratchFile("program");
    const int rasterSizes[] = {500, 1000, 2000};
    const int traceSizes[] = {1000, 2000};
    const int strokeCounts[] = {100, 1000, 5000};

    std::printf("# headless: the generate command on a window-less form, then saving\n");
    for (int size : rasterSizes) {
        if (quick && size > 1000)
            continue;
        for (const char *pattern : {"noise", "gradient"})
            for (bool blackDeepest : {false, true}) {
                const std::string name = "bmpraster " + std::to_string(size) + "² " + pattern
                        + (blackDeepest ? " black-deepest" : "");
                bench::runCase(name, [&] {
                    const core::Bitmap bitmap = std::strcmp(pattern, "noise") == 0
                            ? bench::noise(size)
                            : bench::gradient(size);
                    return bench::rasterHeadless(bitmap, blackDeepest, savePath);
                });
            }
    }
    for (int size : traceSizes) {
        if (quick && size > 1000)
            continue;
        for (int strokes : strokeCounts) {
            const std::string name = "bmptrace " + std::to_string(size) + "² "
                    + std::to_string(strokes) + " strokes";
            bench::runCase(name, [&] {
                return bench::traceHeadless(bench::lineDrawing(size, strokes), savePath);
            });
        }
    }
    if (!quick) {
        std::printf("# the nearest-pixel scan: index against the literal rescan, same drawings\n");
        for (int size : traceSizes)
            for (int strokes : strokeCounts) {
                const std::string name = "literal scan " + std::to_string(size) + "² "
                        + std::to_string(strokes) + " strokes";
                bench::runCase(name, [&] {
                    return bench::traceIndexedAgainstLiteral(bench::lineDrawing(size, strokes));
                });
            }
    }
    std::remove(savePath.c_str());
    return 0;
}
