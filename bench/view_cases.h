#pragma once

#include "measure.h"

#include "core/bitmap.h"

#include <string>

namespace bench {

// Writes the program listing (not the optimised one) that bmpraster makes of the bitmap to
// path, the input of the view cases.
Outcome writeRasterProgram(core::Bitmap bitmap, const std::string &path);

// Writes a program of lines cutting moves, each across the whole work of 100 mm, the next a
// little further up: the most a program of that length can give the rasters to draw.
Outcome writeZigzagProgram(long long lines, const std::string &path);

// Opens the saved program at path as bmpview does (read, prepare, first paint offscreen) and
// times that; then waits while the rasters are drawn, timing the longest turn of the event
// loop; then paints it fitted and zoomed in, as the wheel and a drag would.
Outcome viewProgram(const std::string &path);

// Opens the program as viewProgram does, then carves it with a 1 mm ball cutter on the view's
// grid (a quarter of the positions' pitch), as choosing "Faragás" does, and times that to the
// carving ready, with the memory it holds a grid cell.
Outcome carveProgram(const std::string &path);

} // namespace bench
