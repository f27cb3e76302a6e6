#pragma once

#include "bitmap.h"
#include "sampling.h"

namespace core {

// The process-wide values both programs share. Each program has exactly one, made at start-up
// and never reset; tests make their own.
struct CoreState
{
    Bitmap bitmap; // the current bitmap, replaced by every successful load
    bool hasBitmap = false;
    double aspectRatio = 0.0; // width / height at the load, 0 before the first one
    MoveFilter moveFilter; // holds the last emitted position
    char decimalSeparator = '.'; // the current one: from the locale at start-up, '.' after a load
};

} // namespace core
