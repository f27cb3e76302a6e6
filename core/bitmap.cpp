/*
 * Allocates a bitmap's pixels, filled with one colour.
 */
#include "bitmap.h"

namespace core {

// One side of 0 or less makes both 0: -3 x 5 becomes an empty 0 x 0.
Bitmap::Bitmap(int width, int height, Colour fill)
    : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill)
{
}

} // namespace core
