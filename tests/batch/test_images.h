#pragma once

#include "core/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testing_support {

// White images with black strokes and a few greys, for conversions compared end to end.

inline void stroke(
        core::Bitmap &bitmap, int fromColumn, int fromRow, int toColumn, int toRow, int grey)
{
    const int steps = std::max(std::abs(toColumn - fromColumn), std::abs(toRow - fromRow));
    for (int i = 0; i <= steps; ++i) {
        const int column = fromColumn + (steps == 0 ? 0 : (toColumn - fromColumn) * i / steps);
        const int row = fromRow + (steps == 0 ? 0 : (toRow - fromRow) * i / steps);
        bitmap.setColour(column, row, core::greyColour(grey));
    }
}

// 40 x 30: a horizontal, a diagonal and a vertical stroke, a grey dot and a lone black dot;
// pixel (0, 0) is background.
inline core::Bitmap drawing()
{
    core::Bitmap bitmap(40, 30);
    stroke(bitmap, 3, 5, 20, 5, 0);
    stroke(bitmap, 10, 10, 25, 25, 0);
    stroke(bitmap, 30, 2, 30, 20, 0);
    stroke(bitmap, 35, 25, 36, 25, 128);
    stroke(bitmap, 38, 28, 38, 28, 0);
    return bitmap;
}

// The drawing with a stroke that starts at pixel (0, 0), whose first visit converts the cut
// depth in bmptrace.
inline core::Bitmap cornerDrawing()
{
    core::Bitmap bitmap = drawing();
    stroke(bitmap, 0, 0, 6, 0, 0);
    stroke(bitmap, 0, 0, 0, 4, 60);
    return bitmap;
}

// 9 x 7 grey values from a fixed sequence, white among them.
inline core::Bitmap greys()
{
    core::Bitmap bitmap(9, 7);
    std::uint32_t seed = 12345;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 9; ++column) {
            seed = seed * 1103515245u + 12345u;
            const int value = static_cast<int>((seed >> 16) % 300);
            bitmap.setColour(column, row, core::greyColour(value > 255 ? 255 : value));
        }
    return bitmap;
}

// 500 x 300, whose stored aspect ratio makes the height 299 when the width field is left.
inline core::Bitmap wide()
{
    core::Bitmap bitmap(500, 300);
    stroke(bitmap, 20, 20, 480, 20, 0);
    stroke(bitmap, 20, 40, 300, 280, 0);
    stroke(bitmap, 400, 50, 400, 290, 90);
    return bitmap;
}

} // namespace testing_support
