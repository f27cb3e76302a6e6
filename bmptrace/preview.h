#pragma once

#include "core/bitmap.h"

#include <cstdint>
#include <string>

namespace bmptrace {

// The preview window as the walk uses it.
class Preview
{
public:
    virtual ~Preview() = default;
    // Outer size, caption and position of the window, then made visible.
    virtual void show(
            int outerWidth, int outerHeight, const std::string &caption, int left, int top) = 0;
    // Draws the bitmap 1:1 with its top-left corner at the canvas's.
    virtual void draw(const core::Bitmap &bitmap) = 0;
    virtual void paint(int column, int row, core::Colour colour) = 0;
    virtual void hide() = 0;
    // The bytes draw allocates for a bitmap of this size; a preview without a window has none.
    virtual std::uint64_t drawBytes(int /*width*/, int /*height*/) const { return 0; }
};

} // namespace bmptrace
