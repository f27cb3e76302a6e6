/*
 * Works out the depth an image asks for at each pixel and compares a finished carving with it.
 * differenceFrom takes the whole field from askedDepths, then samples the carving at each pixel's
 * machine position. Both walk the pixels in the same row order, which is what lets one running
 * index serve both arrays.
 */
#include "source_image.h"

#include "core/sampling.h"

namespace view {

double SourceImage::pitchX() const
{
    // The cast keeps the fraction: 100 mm over 400 pixels gives 0.25, where integer division would
    // give 0. An empty bitmap gives 0, so a caller must not divide by the pitch unchecked.
    return bitmap.width() > 0 ? static_cast<double>(workWidth) / bitmap.width() : 0.0;
}

double SourceImage::pitchY() const
{
    return bitmap.height() > 0 ? static_cast<double>(workHeight) / bitmap.height() : 0.0;
}

std::vector<float> askedDepths(const SourceImage &image)
{
    const core::Bitmap &bitmap = image.bitmap;
    const int background = core::backgroundValue(bitmap);
    std::vector<float> depths;
    // Widening the first factor makes the product a std::size_t, so a large bitmap does not
    // overflow int.
    depths.reserve(static_cast<std::size_t>(bitmap.width()) * bitmap.height());
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column) {
            const int grey = bitmap.red(column, row);
            long double depth = 0;
            if (image.kind == SourceImage::Kind::Drawing)
                depth = core::isForeground(grey, background) ? image.cutDepth : 0.0L;
            else if (!core::isForeground(grey, background))
                depth = image.blackDeepest ? 0.0L : image.cutDepth;
            else
                depth = core::depthFor(
                        image.blackDeepest ? background - grey + 1 : grey, image.cutDepth);
            depths.push_back(static_cast<float>(depth));
        }
    return depths;
}

Difference differenceFrom(const Carving &carving, const SourceImage &image, double tolerance)
{
    Difference difference;
    difference.columns = image.bitmap.width();
    difference.rows = image.bitmap.height();
    const std::vector<float> asked = askedDepths(image);
    // Every pixel starts as Same, so the loop writes only those beyond the tolerance.
    difference.pixels.assign(asked.size(), Difference::Same);
    std::vector<double> xs(static_cast<std::size_t>(difference.columns));
    for (int column = 0; column < difference.columns; ++column)
        xs[static_cast<std::size_t>(column)] =
                core::machineX(column, image.workWidth, difference.columns);
    std::size_t i = 0;
    for (int row = 0; row < difference.rows; ++row) {
        const double y = core::machineY(row, image.workHeight, difference.rows);
        for (int column = 0; column < difference.columns; ++column, ++i) {
            const double cut = carving.depthAt(xs[static_cast<std::size_t>(column)], y);
            // A difference of exactly the tolerance is meant to count as the same: with 2.0 mm
            // asked and 0.01 allowed, 2.005 stays Same and 2.02 is Deeper.
            if (cut > asked[i] + tolerance) {
                difference.pixels[i] = Difference::Deeper;
                ++difference.deeper;
            } else if (cut < asked[i] - tolerance) {
                difference.pixels[i] = Difference::Shallower;
                ++difference.shallower;
            }
        }
    }
    return difference;
}

} // namespace view
