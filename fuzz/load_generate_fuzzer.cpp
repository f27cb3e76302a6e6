// Feeds arbitrary bytes to the load's decoding (the .bmp decoder, and Qt's readers behind the
// platform's decoder for PNG, JPEG, GIF, TIFF, WebP and Netpbm) and, when it accepts them, runs both programs'
// generate commands on the image, so that a file from anywhere can neither crash nor hang
// loading or generating. A run that finishes with a broken result counts as a crash too.

#include "fuzzing/load_generate.h"
#include "platform/image_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fuzzing::Report report =
            fuzzing::loadAndGenerate(std::span(data, size), &platform::imageDecoder());
    if (!report.faults.empty()) {
        for (const std::string &fault : report.faults)
            std::fprintf(stderr, "%dx%d: %s\n", report.width, report.height, fault.c_str());
        std::abort();
    }
    return 0;
}
