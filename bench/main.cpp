// The benchmark: makes its own synthetic images and prints one line per case with wall time,
// lines, peak memory and memory per line above the bitmap. It passes or fails nothing.
//
//   bench [--quick] [--only TEXT]
//   bench --pictures DIR
//   --quick leaves out the 2000-pixel images, the 8000-pixel noise and the literal scan; --only
//   runs the cases whose name contains TEXT. --pictures writes the README's pictures of carved
//   stock into DIR and runs nothing else.

#include "batch_cases.h"
#include "controller_cases.h"
#include "cutter_cases.h"
#include "headless_cases.h"
#include "measure.h"
#include "streaming_cases.h"
#include "synthetic.h"
#include "view_cases.h"
#include "window_cases.h"

#include "bmpraster/conversion_program.h"
#include "bmptrace/conversion_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string scratchFile(const std::string &name)
{
    const char *folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/bench-" + std::to_string(getpid()) + "-"
            + name;
}

// One line under a pair of cases on the same image: the cost per written line of each and
// their ratio.
void comparePerLine(const bench::Figures &trace, const bench::Figures &raster)
{
    if (!trace.ran || !raster.ran || trace.lines == 0 || raster.lines == 0)
        return;
    const double traceCost = trace.seconds / static_cast<double>(trace.lines) * 1e6;
    const double rasterCost = raster.seconds / static_cast<double>(raster.lines) * 1e6;
    std::printf("  per line: bmptrace %.4f us, bmpraster %.4f us: %.2f x (target at most 3)\n",
            traceCost, rasterCost, traceCost / rasterCost);
}

// The filled and dense images, each run by bmptrace and bmpraster, with their costs per line
// side by side.
void filledAndDense(bool quick, const std::string &savePath, const bench::Figures &strokes2000)
{
    std::printf("# filled and dense images: bmptrace beside bmpraster, cost per written line\n");
    struct Image
    {
        const char *name;
        int size;
        core::Bitmap (*make)(int);
    };
    const Image images[] = { { "disc", 4000, bench::filledDisc }, { "noise", 8000, bench::noise } };
    for (const Image &image : images) {
        if (quick && image.size > 4000)
            continue;
        const std::string suffix = " " + std::to_string(image.size) + "² " + image.name;
        const bench::Figures raster = bench::runCase(std::string("bmpraster") + suffix,
                [&] { return bench::rasterHeadless(image.make(image.size), false, savePath); });
        const bench::Figures trace = bench::runCase(std::string("bmptrace") + suffix,
                [&] { return bench::traceHeadless(image.make(image.size), savePath); });
        comparePerLine(trace, raster);
        const bench::Figures rasterWindow = bench::runCase(std::string("window bmpraster") + suffix,
                [&] { return bench::rasterWindow(image.make(image.size), false, savePath); });
        const bench::Figures traceWindow = bench::runCase(std::string("window bmptrace") + suffix,
                [&] { return bench::traceWindow(image.make(image.size), savePath); });
        comparePerLine(traceWindow, rasterWindow);
    }

    const std::string bmpPath = scratchFile("image.bmp");
    bench::writeGreyBmp(bench::filledDisc(4000), bmpPath);
    const bench::Figures disc = bench::runCase("window bmptrace 4000² disc, load+generate+save",
            [&] { return bench::traceWindowFromFile(bmpPath, savePath); });
    if (disc.ran)
        std::printf("  load, generate and save: %.3f s (target at most 2.5 s)\n", disc.seconds);

    bench::writeGreyBmp(bench::lineDrawing(2000, 5000), bmpPath);
    const bench::Figures startup = bench::runCase("window bmptrace 2000² start-up+load",
            [&] { return bench::traceStartupAndLoad(bmpPath); });
    if (startup.ran && strokes2000.ran)
        std::printf("  generate and save of the 2000² 5000 strokes: %.2f x start-up and load "
                    "(target at most 2)\n",
                strokes2000.seconds / startup.seconds);
    std::remove(bmpPath.c_str());
}

// The raster allowing for its cutter against the raster of a point, the material-removal model,
// and the pixels each program cuts deeper than asked.
void cutterCases(bool quick)
{
    std::printf("# the cutter: allowing for its shape, and what the programs carve (the model)\n");
    const bench::CutterSetting flat1{ "flat 1 mm", "flat-1", "síkmaró", "1" };
    const bench::CutterSetting flat3{ "flat 3 mm", "flat-3", "síkmaró", "3" };
    const bench::CutterSetting ball3{ "ball 3 mm", "ball-3", "gömbvégű", "3" };
    const bench::CutterSetting vee60{ "V 60° 3 mm", "vee-60-3", "V-maró", "3" };

    const int size = quick ? 1000 : 2000;
    const std::string photo = " " + std::to_string(size) + "² photo at 0.1 mm";
    const bench::Figures point = bench::runCase("bmpraster" + photo + ", cutter 3, as ever",
            [&] { return bench::rasterOfCutter(bench::photo(size), size / 10, ball3, false); });
    const bench::Figures ball = bench::runCase("bmpraster" + photo + ", ball 3 allowed for",
            [&] { return bench::rasterOfCutter(bench::photo(size), size / 10, ball3, true); });
    if (point.ran && ball.ran)
        std::printf("  allowing for the ball: %.2f x the raster of a point (target at most 2)\n",
                ball.seconds / point.seconds);

    for (const bench::CutterSetting *cutter : { &flat1, &ball3 }) {
        const bool allowFor = cutter == &ball3;
        const bench::Figures sweep = bench::runCase(std::string("model sweeps the 1000² photo, ")
                        + cutter->name + (allowFor ? " allowed for" : " as ever"),
                [&] { return bench::carvingOf(bench::photo(1000), 100, *cutter, allowFor); });
        if (sweep.ran)
            std::printf(
                    "  sweep of %lld moves on a quarter-pixel grid: %.2f s (target at most 3 s)\n",
                    sweep.lines, sweep.seconds);
    }

    std::printf("# pixels cut deeper than asked by more than 0.01 mm, measured with the model "
                "(target 0 %% allowing for the cutter)\n");
    for (const char *image : { "logo", "photo" })
        for (const bench::CutterSetting *cutter : { &flat1, &flat3, &ball3, &vee60 })
            for (const bool allowFor : { false, true }) {
                const std::string name = std::string(image) + " 400², " + cutter->name
                        + (allowFor ? ", allowed for" : ", as ever");
                bench::runCase(name, [&] {
                    const core::Bitmap bitmap =
                            std::string(image) == "logo" ? bench::logo(400) : bench::photo(400);
                    return bench::carvingOf(bitmap, 40, *cutter, allowFor);
                });
            }
}

} // namespace

// --convert writing each program as it is made: memory and time against the program made in
// memory first, the largest images the loader takes, and a batch against its memory; --quick
// takes 1000² and 2000² instead of 8000² and 16384².
void streamingCases(bool quick)
{
    const int size = quick ? 1000 : 8000;
    const int largest = quick ? 2000 : 16384;
    const std::string photo = " " + std::to_string(size) + "² photo";
    std::printf("# --convert streamed to its file, against the program made in memory first\n");
    bench::runCase("convert bmpraster" + photo + ", in memory first", [&] {
        return bench::streamedConversion(
                bmpraster::conversionProgram(), bench::photo(size), true, scratchFile("stream"));
    });
    bench::runCase("convert bmpraster" + photo + ", streamed", [&] {
        return bench::streamedConversion(
                bmpraster::conversionProgram(), bench::photo(size), false, scratchFile("stream"));
    });
    bench::runCase("convert bmpraster" + photo + " for GRBL, streamed", [&] {
        return bench::streamedForGrbl(
                bmpraster::conversionProgram(), bench::photo(size), scratchFile("stream"));
    });
    const std::string large = " " + std::to_string(largest) + "²";
    bench::runCase("convert bmpraster" + large + " photo, streamed", [&] {
        return bench::streamedConversion(bmpraster::conversionProgram(), bench::photo(largest),
                false, scratchFile("stream"));
    });
    bench::runCase("convert bmptrace" + large + " 5000 strokes, streamed", [&] {
        return bench::streamedConversion(bmptrace::conversionProgram(),
                bench::lineDrawing(largest, 5000), false, scratchFile("stream"));
    });
    const unsigned jobs = 15;
    bench::runCase("convert bmpraster 16 ×" + photo + ", 15 jobs", [&] {
        return bench::streamedBatch(bmpraster::conversionProgram(), bench::photo(size), 16, jobs,
                scratchFile("stream-batch"));
    });
}

int main(int argc, char **argv)
{
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            bench::onlyCasesContaining(argv[++i]);
        else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
            bench::writeCarvingPictures(argv[i + 1]);
            return 0;
        }
    }
    const std::string savePath = scratchFile("program");
    const int rasterSizes[] = { 500, 1000, 2000 };
    const int traceSizes[] = { 1000, 2000 };
    const int strokeCounts[] = { 100, 1000, 5000 };

    std::printf("# headless: the generate command on a window-less form, then saving\n");
    for (int size : rasterSizes) {
        if (quick && size > 1000)
            continue;
        for (const char *pattern : { "noise", "gradient" })
            for (bool blackDeepest : { false, true }) {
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
    for (int size : traceSizes) {
        if (quick && size > 1000)
            continue;
        const std::string name = "bmptrace " + std::to_string(size) + "² dots 5 apart";
        bench::runCase(name, [&] { return bench::traceHeadless(bench::dotGrid(size), savePath); });
    }
    std::printf("# through the real windows (offscreen): listings, gauge, status, preview live\n");
    for (int size : rasterSizes) {
        if (quick && size > 1000)
            continue;
        const std::string name = "window bmpraster " + std::to_string(size) + "² noise";
        bench::runCase(
                name, [&] { return bench::rasterWindow(bench::noise(size), false, savePath); });
    }
    bench::Figures strokes2000;
    for (int size : traceSizes) {
        if (quick && size > 1000)
            continue;
        const std::string name = "window bmptrace " + std::to_string(size) + "² 5000 strokes";
        const bench::Figures figures = bench::runCase(
                name, [&] { return bench::traceWindow(bench::lineDrawing(size, 5000), savePath); });
        if (size == 2000)
            strokes2000 = figures;
    }
    std::printf(
            "# without a window, as --convert: 200 images of 500², one job against all cores\n");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (const unsigned jobs : { 1u, cores }) {
        const std::string suffix =
                " 200 × 500² " + std::to_string(jobs) + " job" + (jobs == 1 ? "" : "s");
        bench::runCase("convert bmpraster" + suffix, [&] {
            return bench::batchConversion(bmpraster::conversionProgram(), bench::gradient(500), 200,
                    jobs, scratchFile("convert"));
        });
        bench::runCase("convert bmptrace" + suffix, [&] {
            return bench::batchConversion(bmptrace::conversionProgram(),
                    bench::lineDrawing(500, 100), 200, jobs, scratchFile("convert"));
        });
    }
    std::printf("# a program written for a controller: bmpraster's saved program, post-processed "
                "as a save does it (two readings) into a sink that counts\n");
    for (const char *pattern : { "noise", "gradient", "drawing" }) {
        const std::string name =
                std::string("post-process bmpraster 1000² ") + pattern + " for GRBL";
        bench::runCase(name, [&] {
            const std::string which = pattern;
            const core::Bitmap bitmap = which == "noise" ? bench::noise(1000)
                    : which == "gradient"                ? bench::gradient(1000)
                                                         : bench::lineDrawing(1000, 1000);
            return bench::postProcessRaster(bitmap, core::Controller::Grbl);
        });
    }
    std::printf("# the program view: a saved bmpraster program opened as bmpview opens it\n");
    // A drawing is mostly background, two lines a pixel: 2000² gives some 8 million lines.
    for (int size : traceSizes) {
        if (quick && size > 1000)
            continue;
        const std::string program = scratchFile("view-" + std::to_string(size) + ".txt");
        const std::string name = "view bmpraster " + std::to_string(size) + "² drawing";
        bench::runCase(name + ", write the program",
                [&] { return bench::writeRasterProgram(bench::lineDrawing(size, 1000), program); });
        bench::runCase(
                name + ", open to first picture", [&] { return bench::viewProgram(program); });
        bench::runCase(
                name + ", carve at a quarter pixel", [&] { return bench::carveProgram(program); });
        std::remove(program.c_str());
    }
    for (const long long lines : { 1'000'000LL, 10'000'000LL }) {
        if (quick && lines > 1'000'000)
            continue;
        const std::string program = scratchFile("view-zigzag.txt");
        const std::string name = "view zig-zag " + std::to_string(lines / 1'000'000) + " M lines";
        bench::runCase(name + ", write the program",
                [&] { return bench::writeZigzagProgram(lines, program); });
        bench::runCase(
                name + ", open to first picture", [&] { return bench::viewProgram(program); });
        std::remove(program.c_str());
    }
    std::printf("# frames through the windows (offscreen): click to first frame, longest gap\n");
    bench::runCase("frames bmpraster 4000² noise",
            [&] { return bench::rasterWindowFrames(bench::noise(4000), savePath); });
    for (int size : { 4000, 8000 }) {
        const std::string name = "frames bmptrace " + std::to_string(size) + "² 5000 strokes";
        bench::runCase(name,
                [&] { return bench::traceWindowFrames(bench::lineDrawing(size, 5000), savePath); });
    }
    filledAndDense(quick, savePath, strokes2000);
    cutterCases(quick);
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
    streamingCases(quick);
    std::remove(savePath.c_str());
    return 0;
}
