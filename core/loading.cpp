#include "loading.h"

#include "bmp_decoder.h"
#include "conversion.h"
#include "extended.h"
#include "texts.h"

#include <exception>
#include <optional>
#include <utility>

namespace core {

namespace {

// The file as the current bitmap would be, or nothing when it cannot be read. Any failure of
// the reading (also running out of memory on a large image) counts as unreadable. An image
// without pixels counts too: everything after a load expects pixels to read.
std::optional<Bitmap> readBitmap(const std::string &path)
{
    try {
        Bitmap bitmap = readBmpFile(path);
        if (bitmap.width() <= 0 || bitmap.height() <= 0)
            return std::nullopt;
        return bitmap;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

void loadBitmap(FormPort &form, Dialogs &dialogs, CoreState &state, std::string_view windowTitle,
        bool enablesGenerate)
{
    const std::optional<std::string> path =
            dialogs.openFile(texts::bitmapFilter, texts::initialFolder);
    if (!path)
        return;

    std::optional<Bitmap> bitmap = readBitmap(*path);
    if (!bitmap) {
        // The previous bitmap stays current, so the fields and the aspect ratio still
        // describe the bitmap a generation would read.
        dialogs.message(windowTitle, texts::fileReadError);
        return;
    }

    const int width = bitmap->width();
    const int height = bitmap->height();
    state.bitmap = std::move(*bitmap);
    state.hasBitmap = true;
    form.setText(Field::Edit1, integerText(width));
    form.setText(Field::Edit2, integerText(height));
    state.aspectRatio = stored(quotient(width, height));
    if (enablesGenerate)
        form.setEnabled(Button::Button2, true);
    state.decimalSeparator = '.';
}

} // namespace core
