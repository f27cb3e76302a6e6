#pragma once

// What the image decoder makes of a file in the tests of the readers: its bitmap, or the reason
// it gives for refusing it.

#include "image_fixtures.h"

#include "core/bitmap.h"
#include "core/errors.h"
#include "core/image_formats.h"
#include "platform/image_decoder.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace image_fixtures {

inline core::Bitmap decoded(const std::vector<std::uint8_t> &file)
{
    return core::decodeImage(file, &platform::imageDecoder());
}

inline core::Bitmap decoded(const QByteArray &file)
{
    return decoded(bytesOf(file));
}

// The reason the decoder gives for refusing the file, or "accepted".
template <typename File> std::string refusal(const File &file)
{
    try {
        decoded(file);
        return "accepted";
    } catch (const core::ReadError &e) {
        return e.what();
    }
}

// The red value of every pixel, row by row from the top.
inline std::vector<int> reds(const core::Bitmap &bitmap)
{
    std::vector<int> values;
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column)
            values.push_back(bitmap.red(column, row));
    return values;
}

} // namespace image_fixtures
