#pragma once

#include "measure.h"

#include "batch/conversion.h"
#include "core/bitmap.h"

#include <string>

namespace bench {

// One image converted as --convert converts it: its program written to its file as it is made.
// With inMemory, as --convert did before: the program made whole in memory, then saved. The
// image is written as a .bmp before the clock starts; the note gives the peak of the conversion
// above the bitmap and the bytes of the program.
Outcome streamedConversion(const batch::Program &program, const core::Bitmap &image, bool inMemory,
        const std::string &folder);

// The same streamed, for GRBL: the program kept on disk until it is complete, then read twice
// into the controller's file (to measure it for its comment block, and to write it).
Outcome streamedForGrbl(
        const batch::Program &program, const core::Bitmap &image, const std::string &folder);

// `count` copies of the image converted `jobs` at a time as --convert converts them: the note
// gives the peak of the batch beside the memory the system had for it as it began.
Outcome streamedBatch(const batch::Program &program, const core::Bitmap &image, int count,
        unsigned jobs, const std::string &folder);

} // namespace bench
