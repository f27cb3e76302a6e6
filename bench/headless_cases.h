#pragma once

#include "measure.h"

#include "core/bitmap.h"

#include <string>

namespace bench {

// bmpraster's generate command (raster, optimiser, readout) and saving its optimised listing,
// on a window-less form.
Outcome rasterHeadless(core::Bitmap bitmap, bool blackDeepest, const std::string &savePath);

// bmptrace's generate command and saving its listing, on a window-less form.
Outcome traceHeadless(core::Bitmap bitmap, const std::string &savePath);

// bmptrace's generate command twice on the same drawing, once with the index of remaining
// pixels and once with the literal rescan of the bitmap after every jump; the note gives the
// ratio of the two times and whether the programs are identical.
Outcome traceIndexedAgainstLiteral(const core::Bitmap &bitmap);

} // namespace bench
