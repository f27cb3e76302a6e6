#include "source_image_of.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/fields.h"

namespace forms {

std::shared_ptr<view::SourceImage> sourceImageOf(
        const core::FormPort &form, const core::CoreState &state, view::SourceImage::Kind kind)
{
    if (!state.hasBitmap || state.bitmap.width() <= 0 || state.bitmap.height() <= 0)
        return nullptr;
    auto image = std::make_shared<view::SourceImage>();
    try {
        image->workWidth = core::toInt(form.text(core::Field::Edit1));
        image->workHeight = core::toInt(form.text(core::Field::Edit2));
        image->cutDepth = core::toDecimal(form.text(core::Field::Edit3), state.decimalSeparator);
    } catch (const core::Error &) {
        return nullptr;
    }
    if (image->workWidth <= 0 || image->workHeight <= 0)
        return nullptr;
    image->bitmap = state.bitmap;
    image->kind = kind;
    return image;
}

} // namespace forms
