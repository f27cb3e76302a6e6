#pragma once

// Small images in every format the loader reads, made in the test: Qt's writers for most,
// a hand-made GIF (Qt writes none).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <span>
#include <vector>

namespace image_fixtures {

inline std::vector<std::uint8_t> bytesOf(const QByteArray &data)
{
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// The image written by Qt's writer of format ("png", "jpeg", "tiff", "webp", "pbm", ...).
inline QByteArray written(const QImage &image, const char *format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return data;
}

// A GIF of frames of palette indices (each width * height, rows from the top) over a palette
// of up to 256 grey levels: entry i is grey i. The image data is coded with 9-bit codes and a
// clear code often enough that the code width never grows, which every decoder reads.
inline QByteArray gif(int width, int height, const std::vector<std::vector<std::uint8_t>> &frames)
{
    QByteArray out("GIF89a");
    auto put16 = [&out](int v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(width);
    put16(height);
    out.append(static_cast<char>(0xF7)); // global palette of 256 entries
    out.append('\0'); // background index
    out.append('\0'); // aspect
    for (int i = 0; i < 256; ++i)
        out.append(static_cast<char>(i)).append(static_cast<char>(i)).append(static_cast<char>(i));
    for (const std::vector<std::uint8_t> &frame : frames) {
        // Graphic control: no transparency, a delay, so that several frames animate.
        out.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        out.append('\x2C');
        put16(0);
        put16(0);
        put16(width);
        put16(height);
        out.append('\0'); // no local palette, not interlaced
        out.append('\x08'); // minimum code size
        std::vector<std::uint8_t> packed;
        std::uint32_t bits = 0;
        int count = 0;
        auto code = [&](std::uint32_t c) {
            bits |= c << count;
            count += 9;
            while (count >= 8) {
                packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        constexpr std::uint32_t clear = 256;
        constexpr std::uint32_t end = 257;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (i % 200 == 0)
                code(clear);
            code(frame[i]);
        }
        code(end);
        if (count > 0)
            packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        for (std::size_t at = 0; at < packed.size(); at += 255) {
            const std::size_t size = std::min<std::size_t>(255, packed.size() - at);
            out.append(static_cast<char>(size));
            out.append(reinterpret_cast<const char *>(packed.data() + at),
                    static_cast<qsizetype>(size));
        }
        out.append('\0');
    }
    out.append('\x3B');
    return out;
}

} // namespace image_fixtures
