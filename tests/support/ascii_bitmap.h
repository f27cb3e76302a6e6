#pragma once

#include "core/bitmap.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// A bitmap drawn in the test: '#' is grey 0, '.' grey 255, a digit d grey d x 28, and every
// row must be as long as the first.
inline core::Bitmap asciiBitmap(std::initializer_list<std::string> rows)
{
    const std::vector<std::string> lines(rows);
    const int height = static_cast<int>(lines.size());
    const int width = height == 0 ? 0 : static_cast<int>(lines.front().size());
    core::Bitmap bitmap(width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const char c = lines[row][column];
            const int grey = c == '#' ? 0 : c == '.' ? 255 : (c - '0') * 28;
            bitmap.setColour(column, row, core::greyColour(grey));
        }
    return bitmap;
}

// A bitmap from grey values, row by row.
inline core::Bitmap greyBitmap(int width, int height, std::initializer_list<int> greys)
{
    core::Bitmap bitmap(width, height);
    int i = 0;
    for (int g : greys) {
        bitmap.setColour(i % width, i / width, core::greyColour(g));
        ++i;
    }
    return bitmap;
}

} // namespace testing_support
