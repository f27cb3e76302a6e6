#pragma once

#include "measure.h"

#include "batch/conversion.h"
#include "core/bitmap.h"

#include <string>
#include <vector>

namespace bench {

// count copies of the image written as .bmp files into folder, their paths in order.
std::vector<std::string> writeImages(
        const std::string &folder, const core::Bitmap &image, int count);

// Converting `count` copies of the image without a window, as --convert does: each loaded from
// its file, generated and saved into a folder, `jobs` at a time. The images are written before
// the clock starts.
Outcome batchConversion(const batch::Program &program, const core::Bitmap &image, int count,
        unsigned jobs, const std::string &folder);

} // namespace bench
