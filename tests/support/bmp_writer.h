#pragma once

#include "core/bitmap.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// The bitmap as a 24-bit bottom-up .bmp file, the colours exactly as they are.
inline std::vector<std::uint8_t> bmpFileOf(const core::Bitmap &bitmap)
{
    const std::uint32_t width = static_cast<std::uint32_t>(bitmap.width());
    const std::uint32_t height = static_cast<std::uint32_t>(bitmap.height());
    const std::uint32_t rowSize = (width * 3 + 3) / 4 * 4;
    const std::uint32_t offset = 14 + 40;
    std::vector<std::uint8_t> bytes{ 'B', 'M' };
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    };
    put(offset + rowSize * height, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(rowSize * height, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int row = bitmap.height() - 1; row >= 0; --row) {
        for (int column = 0; column < bitmap.width(); ++column) {
            const core::Colour colour = bitmap.colour(column, row);
            bytes.push_back(static_cast<std::uint8_t>(colour & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
        }
        for (std::uint32_t i = width * 3; i < rowSize; ++i)
            bytes.push_back(0);
    }
    return bytes;
}

inline void writeBmpFile(const std::string &path, const core::Bitmap &bitmap)
{
    const std::vector<std::uint8_t> bytes = bmpFileOf(bitmap);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace testing_support
