#pragma once

#include "core/bitmap.h"

namespace bench {

// Greyscale noise: every pixel an independent grey value (the worst case for the optimiser).
core::Bitmap noise(int size);

// A smooth diagonal gradient from white to black.
core::Bitmap gradient(int size);

// A white drawing with `strokes` separate black strokes, short polylines one pixel wide, laid
// out on a grid of cells so that they do not touch.
core::Bitmap lineDrawing(int size, int strokes);

// Single black pixels 5 apart on white: every one is reached by a jump that lifts the tool,
// the most lines a walk writes per pixel.
core::Bitmap dotGrid(int size);

} // namespace bench
