#pragma once

#include "pixel.h"
#include "remaining_pixels.h"

#include "core/bitmap.h"

namespace bmptrace {

// What one search step gives the walk.
struct SearchResult
{
    Pixel next; // the current pixel itself when nothing was found
    bool found = false;
    bool lift = false; // the jump is 5 pixels or more
};

// The neighbour search of the path walk (Keres2, from the Hungarian "keres", to search): among
// the eight neighbours it takes the foreground pixel with the fewest foreground neighbours of
// its own, else the nearest remaining foreground pixel. Positions outside the bitmap are
// background whatever the background value.
class NeighbourSearch
{
public:
    static constexpr int none = 8;

    // One step from current; diagonalFirst is CheckBox1, followDirection CheckBox2. remaining
    // holds the foreground pixels of bitmap that the walk has not reached.
    // Changes: the chosen direction and the lift flag kept for the next step.
    SearchResult next(const core::Bitmap &bitmap, const RemainingPixels &remaining, Pixel current,
            int background, bool diagonalFirst, bool followDirection);

    // The direction index (0 to 7) the last step took, none after a scan; 0 at process start.
    int chosenDirection() const { return m_chosenDirection; }
    void setChosenDirection(int direction) { m_chosenDirection = direction; }

    // The lift flag the last step left, read by the walk's next visit.
    bool liftFlag() const { return m_lift; }

private:
    int m_chosenDirection = 0;
    bool m_lift = false;
};

} // namespace bmptrace
