#pragma once

namespace bmptrace {

// A pixel position: column from the left, row from the top.
struct Pixel
{
    int column = 0;
    int row = 0;
    friend bool operator==(const Pixel &, const Pixel &) = default;
};

} // namespace bmptrace
