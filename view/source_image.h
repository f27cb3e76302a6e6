#pragma once

#include "carving.h"

#include "core/bitmap.h"
#include "core/cutter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace view {

// The image a program was made from and the fields it was made with, as the window that made
// it knows them: what each pixel asks to be cut, and where it lies on the work.
struct SourceImage
{
    // How a converter turns a pixel into a depth.
    enum class Kind {
        Drawing, // bmptrace: a pixel of the drawing at the cut depth, the background not cut
        Relief, // bmpraster: a grey's share of the cut depth, the background at the whole
    };

    core::Bitmap bitmap;
    int workWidth = 0; // mm, "Szélesség"
    int workHeight = 0; // mm, "Magasság"
    long double cutDepth = 0; // mm, "Marásmélység"
    Kind kind = Kind::Relief;
    bool blackDeepest = false; // bmpraster's "Fekete a legmélyebb"
    // The cutter the fields name ("Marófej átmérő", and bmpraster's shape and angle).
    std::optional<core::Cutter> cutter;

    // The distance between two pixels' positions on the work, mm.
    double pitchX() const;
    double pitchY() const;
};

// The depth every pixel asks for, row by row from the top, mm.
std::vector<float> askedDepths(const SourceImage &image);

// Where the carving differs from what the image asks, pixel by pixel at the pixels' centres:
// cut deeper than asked, or shallower, by more than the tolerance.
struct Difference
{
    enum : std::int8_t { Shallower = -1, Same = 0, Deeper = 1 };
    int columns = 0;
    int rows = 0;
    std::vector<std::int8_t> pixels; // row by row from the top
    std::size_t deeper = 0;
    std::size_t shallower = 0;

    std::int8_t at(int column, int row) const
    {
        return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns)
                + static_cast<std::size_t>(column)];
    }
    double deeperShare() const { return share(deeper); }
    double shallowerShare() const { return share(shallower); }

private:
    double share(std::size_t count) const
    {
        return pixels.empty() ? 0.0
                              : static_cast<double>(count) / static_cast<double>(pixels.size());
    }
};

// The difference of a carving from the image's asked depths; the pixels' centres at their
// machine positions (core::machineX, core::machineY).
Difference differenceFrom(const Carving &carving, const SourceImage &image, double tolerance);

// The tolerance the view compares with: a hundredth of a millimetre, far finer than a cutter
// leaves the work and far coarser than the carving's depth steps.
inline constexpr double differenceTolerance = 0.01;

} // namespace view
