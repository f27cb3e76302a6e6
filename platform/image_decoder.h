#pragma once

#include "core/core_state.h"
#include "core/image_formats.h"

namespace platform {

// The decoder of the formats besides .bmp, over Qt's image readers: PNG, JPEG, GIF (its first
// frame), TIFF, WebP, PBM, PGM and PPM. A decoded image is converted to 8-bit RGB by Qt, alpha
// dropped, so its grey values are its red components. Truncated and malformed files are
// refused, and what the readers say about them never reaches standard error.
// Changes, the first time it is asked for: Qt's image allocation limit, raised to fit an image
// of maxBitmapPixels pixels at 16 bits per channel with alpha; the Qt message handler, so that
// the messages of a reader at work are dropped (all others pass on to the previous handler);
// and libtiff's message handlers, which would print to standard error.
const core::ImageDecoder &imageDecoder();

// What start-up does to the process state: its loads then read every format imageDecoder
// reads. Safe for any number of states, on any thread.
// Changes: state.imageDecoder.
void installImageDecoder(core::CoreState &state);

} // namespace platform
