#pragma once

#include <QFile>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace window_tests {

// Writes a 24-bit .bmp of the given grey values, row by row from the top.
inline bool writeGreyBmp(
        const QString &path, int width, int height, std::initializer_list<int> greys)
{
    const std::vector<int> values(greys);
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes * height);
    const std::uint32_t fileBytes = 54 + imageBytes;
    QByteArray data;
    auto put16 = [&data](std::uint32_t v) {
        data.append(static_cast<char>(v & 0xFF));
        data.append(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    data.append("BM");
    put32(fileBytes);
    put32(0);
    put32(54); // pixel data offset
    put32(40); // BITMAPINFOHEADER
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height)); // positive: rows stored bottom-up
    put16(1); // planes
    put16(24); // bits per pixel
    put32(0); // no compression
    put32(imageBytes);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int row = height - 1; row >= 0; --row) {
        int written = 0;
        for (int column = 0; column < width; ++column) {
            const char g =
                    static_cast<char>(values[static_cast<std::size_t>(row * width + column)]);
            data.append(g).append(g).append(g);
            written += 3;
        }
        for (; written < rowBytes; ++written)
            data.append('\0');
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Shows the window and makes it the active one, so that focus changes reach its controls.
inline bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace window_tests
