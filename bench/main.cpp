// The benchmark: makes its own synthetic images and prints one line per case with wall time,
// lines, peak memory and memory per line above the bitmap. It passes or fails nothing.
//
//   bench [--quick] [--only TEXT]
//   --quick leaves out the 2000-pixel images and the literal scan; --only runs the cases whose
//   name contains TEXT.

#include "headless_cases.h"
#include "measure.h"
#include "synthetic.h"
#include "window_cases.h"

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
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            bench::onlyCasesContaining(argv[++i]);
    }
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
    std::printf("# through the real windows (offscreen): listings, gauge, status, preview live\n");
    for (int size : rasterSizes) {
        if (quick && size > 1000)
            continue;
        const std::string name = "window bmpraster " + std::to_string(size) + "² noise";
        bench::runCase(name, [&] { return bench::rasterWindow(bench::noise(size), false, savePath); });
    }
    for (int size : traceSizes) {
        if (quick && size > 1000)
            continue;
        const std::string name = "window bmptrace " + std::to_string(size) + "² 5000 strokes";
        bench::runCase(name,
                [&] { return bench::traceWindow(bench::lineDrawing(size, 5000), savePath); });
    }
    std::printf("# frames through the windows (offscreen): click to first frame, longest gap\n");
    bench::runCase("frames bmpraster 4000² noise",
            [&] { return bench::rasterWindowFrames(bench::noise(4000)); });
    for (int size : {4000, 8000}) {
        const std::string name = "frames bmptrace " + std::to_string(size) + "² 5000 strokes";
        bench::runCase(name,
                [&] { return bench::traceWindowFrames(bench::lineDrawing(size, 5000)); });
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
