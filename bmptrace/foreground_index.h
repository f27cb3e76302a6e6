#pragma once

#include "pixel.h"

#include "core/bitmap.h"

#include <optional>

namespace bmptrace {

// The foreground pixels of the bitmap that the walk has not reached yet, kept so that the
// nearest one is found without reading the whole bitmap. Built at the start of a walk; the
// walk erases every pixel it overwrites.
class ForegroundIndex
{
public:
    ForegroundIndex();
    ~ForegroundIndex();

    // Changes: the index then holds every pixel inside the bitmap whose grey value differs from
    // background.
    void rebuild(const core::Bitmap &bitmap, int background);
    void erase(Pixel pixel);
    bool contains(Pixel pixel) const;
    bool empty() const;

    // The pixel the row-by-row scan from the top-left corner picks: the first foreground pixel
    // in scan order at a squared distance below 4 from `from` when there is one, otherwise the
    // nearest one, ties to the upper row, then the left column. Nothing when the index is empty.
    std::optional<Pixel> nearest(Pixel from) const;

private:
    struct Impl;
    Impl *m_impl;
};

} // namespace bmptrace
