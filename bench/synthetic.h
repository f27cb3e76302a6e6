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

} // namespace bench
