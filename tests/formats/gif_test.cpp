// The GIF reader's first frame as the load takes it: every pixel decoded from the file's own
// data and palette, the rest refused; the screen around a smaller frame as paper.

#include "decoded_images.h"
#include "image_fixtures.h"

#include "core/errors.h"
#include "core/image_formats.h"
#include "platform/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using image_fixtures::bytesOf;
using image_fixtures::CodePacker;
using image_fixtures::gifFile;
using image_fixtures::GifLayout;
using image_fixtures::gifSubBlocks;
using image_fixtures::lzwImageData;
using Indices = std::vector<std::uint8_t>;

using image_fixtures::decoded;
using image_fixtures::reds;
using image_fixtures::refusal;

GifLayout frameOf(int width, int height, int paletteEntries = 256)
{
    GifLayout layout;
    layout.screenWidth = layout.width = width;
    layout.screenHeight = layout.height = height;
    layout.paletteEntries = paletteEntries;
    return layout;
}

// Indices that make an encoder use long strings, runs and every code width up to 12 bits, with
// a clear code when its table is full.
Indices varied(int count, int levels)
{
    Indices indices;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const int run = (i / 97) % 3 == 0 ? 0 : static_cast<int>((state >> 16) % levels);
        indices.push_back(static_cast<std::uint8_t>((i % 13 == 0 ? i / 13 : run) % levels));
    }
    return indices;
}

// What a decoder that reads the frame the file's way must give: each index, as its grey.
TEST(Gif, aFrameCodedAsEncodersCodeItLoadsPixelForPixel)
{
    const struct
    {
        const char *name;
        int width;
        int height;
        int minimumCodeSize;
        int paletteEntries;
        Indices indices;
    } cases[] = {
        // Codes of 9 to 12 bits, a full table cleared, the code not yet in the table.
        { "varied 8-bit", 80, 70, 8, 256, varied(80 * 70, 256) },
        { "a run of one index", 40, 30, 8, 256, Indices(1200, 7) },
        { "2 colours, the smallest code size", 33, 9, 2, 2, varied(33 * 9, 2) },
        { "16 colours", 50, 50, 4, 16, varied(2500, 16) },
        { "the last entry of the palette", 3, 1, 2, 4, { 3, 0, 3 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = gifFile(frameOf(c.width, c.height, c.paletteEntries),
                lzwImageData(c.indices, c.minimumCodeSize));
        ASSERT_EQ(refusal(file), "accepted");
        EXPECT_EQ(reds(decoded(file)), std::vector<int>(c.indices.begin(), c.indices.end()));
    }
}

TEST(Gif, anInterlacedFrameLoadsInItsRowOrder)
{
    const int width = 7;
    const int height = 11;
    const Indices indices = varied(width * height, 256);
    GifLayout layout = frameOf(width, height);
    layout.interlaced = true;
    const QByteArray file = gifFile(
            layout, lzwImageData(image_fixtures::interlacedOrder(indices, width, height), 8));
    ASSERT_EQ(refusal(file), "accepted");
    EXPECT_EQ(reds(decoded(file)), std::vector<int>(indices.begin(), indices.end()));
}

// Fixed-width codes, for data no encoder writes.
QByteArray codes(const std::vector<std::uint32_t> &values, int width, int minimumCodeSize)
{
    CodePacker packer;
    for (const std::uint32_t value : values)
        packer.put(value, width);
    return gifSubBlocks(minimumCodeSize, packer.packed());
}

// The reader would paint these with pixels of its own: the rest of a frame whose data ends
// early black (interlaced, copies of the rows above), an index beyond the palette white.
TEST(Gif, aFrameThatTheDataDoesNotFillIsRefused)
{
    const std::string shortData = "GIF: the first frame's data ends before its pixels do";
    const std::string beyond =
            "GIF: a pixel of the first frame has a colour index beyond the palette";
    const std::string outside = "GIF: the first frame's data holds a code outside its table";
    GifLayout interlaced = frameOf(4, 9);
    interlaced.interlaced = true;
    GifLayout local = frameOf(2, 1, 4);
    local.localPalette = true;
    const struct
    {
        const char *name;
        QByteArray file;
        std::string reason;
    } cases[] = {
        { "two pixels of six", gifFile(frameOf(3, 2), lzwImageData({ 10, 20 }, 8)), shortData },
        { "one pixel short", gifFile(frameOf(3, 2), lzwImageData({ 1, 2, 3, 4, 5 }, 8)),
                shortData },
        { "the end code at once", gifFile(frameOf(2, 2), codes({ 256, 257 }, 9, 8)), shortData },
        { "codes without an end, cut", gifFile(frameOf(4, 4), codes({ 256, 1, 2, 3 }, 9, 8)),
                shortData },
        { "no codes at all", gifFile(frameOf(2, 2), gifSubBlocks(8, {})), shortData },
        { "interlaced, its first pass alone", gifFile(interlaced, lzwImageData(Indices(8, 50), 8)),
                shortData },
        { "index 4 of a palette of 4", gifFile(frameOf(3, 1, 4), lzwImageData({ 0, 4, 1 }, 3)),
                beyond },
        { "index 200 of a palette of 16",
                gifFile(frameOf(2, 2, 16), lzwImageData({ 1, 2, 200, 3 }, 8)), beyond },
        { "index beyond the frame's own palette", gifFile(local, lzwImageData({ 3, 9 }, 8)),
                beyond },
        { "no palette at all", gifFile(frameOf(2, 1, 0), lzwImageData({ 0, 0 }, 8)), beyond },
        { "a string code right after a clear",
                gifFile(frameOf(2, 1), codes({ 256, 300, 257 }, 9, 8)), outside },
        { "a code beyond the table", gifFile(frameOf(3, 1), codes({ 256, 1, 270, 257 }, 9, 8)),
                outside },
        { "a frame without pixels", gifFile(frameOf(0, 3), lzwImageData({}, 8)),
                "GIF: the first frame has no pixels" },
        { "a code size of 9 bits", gifFile(frameOf(1, 1), codes({ 512, 1, 513 }, 10, 9)),
                "GIF: the first frame's minimum code size is beyond 8 bits" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.file), c.reason);
    }
}

// An index beyond the palette after the frame's last pixel lands outside the frame, on the
// screen that is repainted as paper: it invents nothing.
TEST(Gif, whatTheDataHoldsPastTheFrameIsNoPartOfIt)
{
    const QByteArray file = gifFile(frameOf(2, 1, 4), lzwImageData({ 1, 2, 3, 3, 9 }, 8));
    ASSERT_EQ(refusal(file), "accepted");
    EXPECT_EQ(reds(decoded(file)), (std::vector<int>{ 1, 2 }));
}

GifLayout onScreen(int screenWidth, int screenHeight, int left, int top, int width, int height)
{
    GifLayout layout;
    layout.screenWidth = screenWidth;
    layout.screenHeight = screenHeight;
    layout.left = left;
    layout.top = top;
    layout.width = width;
    layout.height = height;
    layout.background = 0; // black: what the reader fills the screen with
    return layout;
}

// The reader fills the screen around a smaller first frame with its background colour, here
// black, which would all be milled. It is paper: the frame's lightest grey when the frame has
// more than one (so the frame's own background stays background), white when it has one.
TEST(Gif, theScreenAroundASmallerFrameIsPaper)
{
    const struct
    {
        const char *name;
        GifLayout layout;
        Indices frame;
        std::vector<int> greys;
    } cases[] = {
        { "a grey drawing, its paper 200", onScreen(4, 3, 1, 1, 2, 1), { 200, 30 },
                { 200, 200, 200, 200, //
                        200, 200, 30, 200, //
                        200, 200, 200, 200 } },
        { "one black dot", onScreen(3, 2, 2, 1, 1, 1), { 0 },
                { 255, 255, 255, //
                        255, 255, 0 } },
        { "a block of one grey", onScreen(3, 1, 0, 0, 2, 1), { 90, 90 }, { 90, 90, 255 } },
        { "a frame wider than the screen", onScreen(3, 2, 1, 0, 4, 1), { 10, 250, 60, 70 },
                { 250, 10, 250, //
                        250, 250, 250 } },
        { "a frame off the screen", onScreen(2, 2, 5, 0, 1, 1), { 0 }, { 255, 255, 255, 255 } },
        { "a frame filling the screen", onScreen(2, 1, 0, 0, 2, 1), { 0, 0 }, { 0, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = gifFile(c.layout, lzwImageData(c.frame, 8));
        ASSERT_EQ(refusal(file), "accepted");
        const core::Bitmap bitmap = decoded(file);
        EXPECT_EQ(bitmap.width(), c.layout.screenWidth);
        EXPECT_EQ(reds(bitmap), c.greys);
    }
}

// A screen of no size is the frame's extent, as the reader takes it: the space left and above
// the frame is screen.
TEST(Gif, aScreenOfNoSizeIsTheFramesExtent)
{
    const QByteArray file = gifFile(onScreen(0, 0, 1, 0, 2, 2), lzwImageData({ 5, 9, 9, 5 }, 8));
    ASSERT_EQ(refusal(file), "accepted");
    const core::Bitmap bitmap = decoded(file);
    ASSERT_EQ(bitmap.width(), 3);
    ASSERT_EQ(bitmap.height(), 2);
    EXPECT_EQ(reds(bitmap), (std::vector<int>{ 9, 5, 9, 9, 9, 5 }));
}

} // namespace
