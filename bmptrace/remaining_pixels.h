#pragma once

#include "pixel.h"

#include "core/bitmap.h"

#include <optional>

namespace bmptrace {

// The foreground pixels a walk has not reached yet, as the neighbour search asks for the
// nearest of them. The walk uses the ForegroundIndex; a literal rescan of the bitmap stands in
// for it where the two are compared.
class RemainingPixels
{
public:
    virtual ~RemainingPixels() = default;

    // Changes: the set then holds every pixel inside the bitmap whose grey value differs from
    // background.
    virtual void rebuild(const core::Bitmap &bitmap, int background) = 0;
    // The walk has overwritten the pixel with the background value.
    virtual void erase(Pixel pixel) = 0;
    // The pixel the row-by-row scan from the top-left corner picks: the first foreground pixel
    // in scan order at a squared distance below 4 from `from` when there is one, otherwise the
    // nearest one, ties to the upper row, then the left column. Nothing when none is left.
    virtual std::optional<Pixel> nearest(Pixel from) const = 0;
};

} // namespace bmptrace
