#include "synthetic.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace bench {

core::Bitmap noise(int size)
{
    core::Bitmap bitmap(size, size);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> grey(0, 255);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            bitmap.setColour(column, row, core::greyColour(grey(random)));
    return bitmap;
}

core::Bitmap gradient(int size)
{
    core::Bitmap bitmap(size, size);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            bitmap.setColour(column, row,
                    core::greyColour(255 - (255 * (row + column)) / (2 * size - 2)));
    return bitmap;
}

core::Bitmap lineDrawing(int size, int strokes)
{
    core::Bitmap bitmap(size, size);
    const int cellsPerSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(strokes))));
    const int cell = size / cellsPerSide;
    std::mt19937 random(777);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int drawn = 0;
    for (int cellRow = 0; cellRow < cellsPerSide && drawn < strokes; ++cellRow)
        for (int cellColumn = 0; cellColumn < cellsPerSide && drawn < strokes; ++cellColumn) {
            // A wandering polyline inside the cell, one pixel clear of its border.
            const int left = cellColumn * cell + 1;
            const int top = cellRow * cell + 1;
            const int inner = cell - 3;
            if (inner < 2)
                continue;
            double x = left + unit(random) * inner;
            double y = top + unit(random) * inner;
            double angle = unit(random) * 6.283185307179586;
            const int length = inner * 2;
            for (int step = 0; step < length; ++step) {
                angle += (unit(random) - 0.5) * 0.6;
                const double nx = x + std::cos(angle);
                const double ny = y + std::sin(angle);
                if (nx < left || ny < top || nx >= left + inner || ny >= top + inner) {
                    angle += 3.141592653589793 / 2;
                    continue;
                }
                x = nx;
                y = ny;
                bitmap.setColour(static_cast<int>(x), static_cast<int>(y), core::greyColour(0));
            }
            ++drawn;
        }
    return bitmap;
}

core::Bitmap dotGrid(int size)
{
    core::Bitmap bitmap(size, size);
    for (int row = 2; row < size; row += 5)
        for (int column = 2; column < size; column += 5)
            bitmap.setColour(column, row, core::greyColour(0));
    return bitmap;
}

} // namespace bench
