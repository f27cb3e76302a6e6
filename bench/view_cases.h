#pragma once

#include "measure.h"

#include "core/bitmap.h"

#include <string>

namespace bench {

// Writes the program listing (not the optimised one) that bmpraster makes of the bitmap to
// path, the input of the view cases.
Outcome writeRasterProgram(core::Bitmap bitmap, const std::string &path);

// Opens the saved program at path as bmpview does (read, prepare, first paint offscreen) and
// times that; then paints it fitted and zoomed in, as the wheel and a drag would.
Outcome viewProgram(const std::string &path);

} // namespace bench
