#pragma once

#include <cstdint>
#include <vector>

namespace core {

// A colour as 0xFFRRGGBB: the layout of a 32-bit RGB image row, so a window can show the
// pixels without converting them.
using Colour = std::uint32_t;

constexpr Colour rgb(int red, int green, int blue)
{
    return 0xFF000000u | (static_cast<Colour>(red & 0xFF) << 16)
            | (static_cast<Colour>(green & 0xFF) << 8) | static_cast<Colour>(blue & 0xFF);
}

constexpr int redOf(Colour colour)
{
    return static_cast<int>((colour >> 16) & 0xFF);
}

// The colour whose red, green and blue are all the grey value g.
constexpr Colour greyColour(int g)
{
    return rgb(g, g, g);
}

// The decoded image: columns from the left, rows from the top, one colour per pixel.
class Bitmap
{
public:
    Bitmap() = default;
    Bitmap(int width, int height, Colour fill = greyColour(255));

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool contains(int column, int row) const
    {
        return column >= 0 && row >= 0 && column < m_width && row < m_height;
    }

    // Both take a position inside the bitmap.
    Colour colour(int column, int row) const { return m_pixels[index(column, row)]; }
    void setColour(int column, int row, Colour colour) { m_pixels[index(column, row)] = colour; }

    // Red component of the pixel inside the bitmap.
    int red(int column, int row) const { return redOf(colour(column, row)); }

    // Rows top to bottom, each width() colours long.
    const Colour *data() const { return m_pixels.data(); }
    Colour *data() { return m_pixels.data(); }

private:
    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width)
                + static_cast<std::size_t>(column);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<Colour> m_pixels;
};

} // namespace core
