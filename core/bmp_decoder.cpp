#include "bmp_decoder.h"

#include "errors.h"
#include "file_bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace core {

namespace {

constexpr std::size_t fileHeaderSize = 14;

// Info header sizes: the OS/2 1 core header, the Windows family, and the OS/2 2 range (any
// size from 16 to 64 bytes that is not one of the Windows sizes, fields past the end being 0).
constexpr std::uint32_t coreHeaderSize = 12;
constexpr std::uint32_t windows3HeaderSize = 40;
constexpr std::uint32_t windowsV2HeaderSize = 52;
constexpr std::uint32_t windowsV3HeaderSize = 56;
constexpr std::uint32_t windowsV4HeaderSize = 108;
constexpr std::uint32_t windowsV5HeaderSize = 124;
constexpr std::uint32_t os2MinHeaderSize = 16;
constexpr std::uint32_t os2MaxHeaderSize = 64;

// Every header field the decoder reads before the palette lies in a file's first bytes: the
// file header and the longest info header (the masks after a short header end earlier).
constexpr std::size_t headBytes = fileHeaderSize + windowsV5HeaderSize;

// Compression codes; 3 and 4 mean Huffman 1D and RLE24 in an OS/2 2 header.
constexpr std::uint32_t compressionRgb = 0;
constexpr std::uint32_t compressionRle8 = 1;
constexpr std::uint32_t compressionRle4 = 2;
constexpr std::uint32_t compressionBitfields = 3;
constexpr std::uint32_t compressionJpeg = 4;
constexpr std::uint32_t compressionPng = 5;
constexpr std::uint32_t compressionAlphaBitfields = 6;

// No file holding an image the loader accepts is larger than the biggest 32-bit image plus
// room for headers, palette and gaps; anything larger is not read into memory at all.
constexpr std::uint64_t maxFileBytes = maxBitmapPixels * 4 + (std::uint64_t(1) << 24);

// Palette entries that the file does not define. Every decoded colour has alpha 0xFF, so an
// AND over all written colours loses its alpha exactly when a pixel used such an entry.
constexpr Colour undefinedEntry = 0;

[[noreturn]] void refuse(const std::string &reason)
{
    throw ReadError(reason);
}

std::uint16_t readU16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
            | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t readI32(const std::uint8_t *p)
{
    return static_cast<std::int32_t>(readU32(p));
}

std::uint64_t checkedProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        refuse("image size overflows");
    return product;
}

std::uint64_t checkedSum(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        refuse("image size overflows");
    return sum;
}

// What the headers say, after they have been read and checked against the file.
struct Layout
{
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = compressionRgb;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::uint64_t pixelOffset = 0;
    std::array<Colour, 256> palette{}; // undefinedEntry from paletteSize on
    std::uint32_t paletteSize = 0;
    std::uint64_t paletteOffset = 0;
    std::uint64_t paletteEntrySize = 4;
    std::uint64_t stride = 0; // bytes per uncompressed row
};

// One colour channel of a bit-field pixel, scaled from its own width to 0..255 rounded to
// nearest, so that the brightest value of a narrow channel is 255 and not, say, 248.
class Channel
{
public:
    explicit Channel(std::uint32_t mask)
        : m_mask(mask), m_shift(mask == 0 ? 0 : std::countr_zero(mask)),
          m_maximum(mask == 0 ? 0 : mask >> m_shift)
    {
        if (m_maximum != 0 && m_maximum <= 0xFFFF) {
            m_table.resize(std::size_t(m_maximum) + 1);
            for (std::uint32_t value = 0; value <= m_maximum; ++value)
                m_table[value] = scale(value);
        }
    }

    std::uint32_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t value = (pixel & m_mask) >> m_shift;
        return m_table.empty() ? scale(value) : m_table[value];
    }

private:
    // value * 255 / maximum, rounded to nearest; the maximum is odd, so there are no ties.
    std::uint8_t scale(std::uint32_t value) const
    {
        if (m_maximum == 0)
            return 0;
        const std::uint64_t twice = std::uint64_t(value) * 510 + m_maximum;
        return static_cast<std::uint8_t>(twice / (std::uint64_t(m_maximum) * 2));
    }

    std::uint32_t m_mask;
    int m_shift;
    std::uint32_t m_maximum;
    std::vector<std::uint8_t> m_table;
};

// A mask is usable when its bits are one unbroken run inside the pixel; an empty mask is a
// channel the file leaves out, which reads as 0.
void checkMask(std::uint32_t mask, int bitCount)
{
    if (mask == 0)
        return;
    if (bitCount < 32 && (mask >> bitCount) != 0)
        refuse("colour mask exceeds the pixel size");
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    if ((shifted & (shifted + 1)) != 0)
        refuse("colour mask is not contiguous");
}

// What the info header says besides the layout: its size and family, the colours it declares,
// and its bytes, those it is too short to hold read as 0.
struct InfoHeader
{
    std::uint32_t size = 0;
    bool isCore = false;
    bool isOs2 = false;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint8_t, windowsV5HeaderSize> bytes{};
};

// First the kind of file and the image size: no later check means anything without them.
InfoHeader readInfoHeader(const std::uint8_t *bytes, std::uint64_t fileSize, Layout &layout)
{
    if (fileSize < fileHeaderSize + 4)
        refuse("file too short for a BMP header");
    if (bytes[0] != 'B' || bytes[1] != 'M')
        refuse("not a BMP file");

    InfoHeader info;
    info.size = readU32(bytes + 14);
    info.isCore = info.size == coreHeaderSize;
    const bool isWindows = info.size == windows3HeaderSize || info.size == windowsV2HeaderSize
            || info.size == windowsV3HeaderSize || info.size == windowsV4HeaderSize
            || info.size == windowsV5HeaderSize;
    info.isOs2 = !isWindows && info.size >= os2MinHeaderSize && info.size <= os2MaxHeaderSize;
    if (!info.isCore && !isWindows && !info.isOs2)
        refuse("unsupported info header size " + std::to_string(info.size));
    if (fileHeaderSize + info.size > fileSize)
        refuse("file too short for its info header");

    std::array<std::uint8_t, windowsV5HeaderSize> &header = info.bytes;
    std::copy_n(bytes + fileHeaderSize, std::min<std::uint32_t>(info.size, header.size()),
            header.begin());

    int planes = 0;
    if (info.isCore) {
        layout.width = readU16(&header[4]);
        layout.height = readU16(&header[6]);
        planes = readU16(&header[8]);
        layout.bitCount = readU16(&header[10]);
    } else {
        layout.width = readI32(&header[4]);
        const std::int64_t height = readI32(&header[8]);
        layout.topDown = height < 0;
        layout.height = height < 0 ? -height : height;
        planes = readU16(&header[12]);
        layout.bitCount = readU16(&header[14]);
        layout.compression = readU32(&header[16]);
        info.coloursUsed = readU32(&header[32]);
    }

    if (planes != 1)
        refuse("colour planes must be 1");
    if (layout.width <= 0)
        refuse("image width must be positive");
    if (layout.height == 0)
        refuse("image height must not be zero");
    const std::uint64_t pixels =
            checkedProduct(std::uint64_t(layout.width), std::uint64_t(layout.height));
    if (pixels > maxBitmapPixels)
        refuse("image of " + std::to_string(layout.width) + " x " + std::to_string(layout.height)
                + " pixels is larger than the loader accepts");
    return info;
}

// Then how a pixel is stored, which the room of the palette and the rows depends on; gives
// the bytes of masks that follow the info header.
std::uint64_t readPixelFormat(
        const InfoHeader &info, const std::uint8_t *bytes, std::uint64_t fileSize, Layout &layout)
{
    const std::array<std::uint8_t, windowsV5HeaderSize> &header = info.bytes;
    std::uint64_t maskBytesAfterHeader = 0;
    switch (layout.compression) {
    case compressionRgb:
        if (layout.bitCount == 16)
            layout.masks = { 0x7C00, 0x03E0, 0x001F };
        else if (layout.bitCount == 32)
            layout.masks = { 0x00FF0000, 0x0000FF00, 0x000000FF };
        break;
    case compressionRle8:
    case compressionRle4:
        if (layout.bitCount != (layout.compression == compressionRle8 ? 8 : 4))
            refuse("RLE compression does not match the bits per pixel");
        if (layout.topDown)
            refuse("RLE image cannot be stored top-down");
        break;
    case compressionBitfields:
    case compressionAlphaBitfields:
        if (info.isOs2 && layout.compression == compressionBitfields)
            refuse("Huffman 1D compression is not supported");
        if (info.isOs2)
            refuse("unsupported compression " + std::to_string(layout.compression));
        if (layout.bitCount != 16 && layout.bitCount != 32)
            refuse("bit fields need 16 or 32 bits per pixel");
        if (info.size == windows3HeaderSize) {
            // The masks follow a short header; the alpha mask, if any, is not needed.
            maskBytesAfterHeader = layout.compression == compressionAlphaBitfields ? 16 : 12;
            if (fileHeaderSize + info.size + maskBytesAfterHeader > fileSize)
                refuse("file too short for its colour masks");
            const std::uint8_t *masks = bytes + fileHeaderSize + info.size;
            layout.masks = { readU32(masks), readU32(masks + 4), readU32(masks + 8) };
        } else {
            layout.masks = { readU32(&header[40]), readU32(&header[44]), readU32(&header[48]) };
        }
        for (std::uint32_t mask : layout.masks)
            checkMask(mask, layout.bitCount);
        if (layout.masks == std::array<std::uint32_t, 3>{})
            refuse("image has no colour masks");
        break;
    case compressionJpeg:
        refuse(info.isOs2 ? "RLE24 compression is not supported"
                          : "JPEG compressed BMP is not supported");
    case compressionPng:
        refuse("PNG compressed BMP is not supported");
    default:
        refuse("unsupported compression " + std::to_string(layout.compression));
    }

    switch (layout.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        refuse("unsupported bits per pixel " + std::to_string(layout.bitCount));
    }
    return maskBytesAfterHeader;
}

// Last where the palette and the rows lie, checked against the file once their sizes are known.
void placePaletteAndRows(const InfoHeader &info, const std::uint8_t *bytes, std::uint64_t fileSize,
        std::uint64_t maskBytesAfterHeader, Layout &layout)
{
    const std::uint64_t paletteOffset = fileHeaderSize + info.size + maskBytesAfterHeader;
    layout.pixelOffset = readU32(bytes + 10);
    if (layout.pixelOffset >= fileSize)
        refuse("pixel data offset outside the file");
    if (layout.pixelOffset < paletteOffset)
        refuse("pixel data offset inside the headers");

    // The palette ends where the pixels begin. A declared colour count has to fit there; the
    // implied full palette is cut to what fits, as some writers store fewer colours.
    const std::uint64_t entrySize = info.isCore ? 3 : 4;
    const std::uint64_t entriesBeforePixels = (layout.pixelOffset - paletteOffset) / entrySize;
    std::uint64_t entries = 0;
    if (info.coloursUsed != 0) {
        if (info.coloursUsed > entriesBeforePixels)
            refuse("palette does not fit before the pixel data");
        entries = info.coloursUsed;
    } else if (layout.bitCount <= 8) {
        entries = std::min<std::uint64_t>(std::uint64_t(1) << layout.bitCount, entriesBeforePixels);
    }
    layout.palette.fill(undefinedEntry);
    layout.paletteOffset = paletteOffset;
    layout.paletteEntrySize = entrySize;
    if (layout.bitCount <= 8) {
        layout.paletteSize = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(entries, std::uint64_t(1) << layout.bitCount));
        if (layout.paletteSize == 0)
            refuse("image has no palette");
    }

    // Uncompressed rows are padded to four bytes; the last row needs only the bytes it uses.
    if (layout.compression != compressionRle8 && layout.compression != compressionRle4) {
        const std::uint64_t rowBits =
                checkedProduct(std::uint64_t(layout.width), std::uint64_t(layout.bitCount));
        const std::uint64_t rowBytes = (rowBits + 7) / 8;
        layout.stride = (rowBits + 31) / 32 * 4;
        const std::uint64_t needed = checkedSum(
                checkedProduct(layout.stride, std::uint64_t(layout.height - 1)), rowBytes);
        if (needed > fileSize - layout.pixelOffset)
            refuse("pixel rows do not fit in the file");
    }
}

// Reads the file header, the info header and the masks from head, the first bytes of a file of
// fileSize bytes (at least headBytes of them, or the whole file), and checks them against that
// size: the offsets, the palette's room and the pixel rows must lie inside the file. The
// palette itself is read by readPalette.
Layout readHeaders(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    if (head.size() < std::min<std::uint64_t>(fileSize, headBytes))
        refuse("header not read");
    Layout layout;
    const InfoHeader info = readInfoHeader(head.data(), fileSize, layout);
    const std::uint64_t maskBytesAfterHeader = readPixelFormat(info, head.data(), fileSize, layout);
    placePaletteAndRows(info, head.data(), fileSize, maskBytesAfterHeader, layout);
    return layout;
}

// The palette entries that readHeaders found room for, from the whole file.
void readPalette(std::span<const std::uint8_t> file, Layout &layout)
{
    const std::uint8_t *entry = file.data() + layout.paletteOffset;
    for (std::uint32_t i = 0; i < layout.paletteSize; ++i, entry += layout.paletteEntrySize)
        layout.palette[i] = rgb(entry[2], entry[1], entry[0]);
}

// Decodes one row of 1, 2, 4 or 8 bits per index, leftmost pixel in the high bits.
template <int Bits>
Colour decodeIndexedRow(const std::uint8_t *source, Colour *target, std::int64_t width,
        const std::array<Colour, 256> &palette)
{
    constexpr int perByte = 8 / Bits;
    constexpr unsigned indexMask = (1u << Bits) - 1;
    Colour seen = 0xFFFFFFFFu;
    const std::int64_t wholeBytes = width / perByte;
    for (std::int64_t i = 0; i < wholeBytes; ++i) {
        const unsigned byte = source[i];
        for (int k = 0; k < perByte; ++k) {
            const Colour colour = palette[(byte >> (8 - Bits * (k + 1))) & indexMask];
            seen &= colour;
            *target++ = colour;
        }
    }
    const int rest = static_cast<int>(width % perByte);
    if (rest != 0) {
        const unsigned byte = source[wholeBytes];
        for (int k = 0; k < rest; ++k) {
            const Colour colour = palette[(byte >> (8 - Bits * (k + 1))) & indexMask];
            seen &= colour;
            *target++ = colour;
        }
    }
    return seen;
}

void decodeRgb24Row(const std::uint8_t *source, Colour *target, std::int64_t width)
{
    for (std::int64_t x = 0; x < width; ++x, source += 3)
        target[x] = rgb(source[2], source[1], source[0]);
}

void decodeXrgb32Row(const std::uint8_t *source, Colour *target, std::int64_t width)
{
    for (std::int64_t x = 0; x < width; ++x, source += 4)
        target[x] = rgb(source[2], source[1], source[0]);
}

template <int Bytes>
void decodeBitfieldRow(const std::uint8_t *source, Colour *target, std::int64_t width,
        const Channel &red, const Channel &green, const Channel &blue)
{
    for (std::int64_t x = 0; x < width; ++x, source += Bytes) {
        const std::uint32_t pixel = Bytes == 2 ? readU16(source) : readU32(source);
        target[x] = 0xFF000000u | (red(pixel) << 16) | (green(pixel) << 8) | blue(pixel);
    }
}

// The rows of a file held in memory, in the file's order.
class RowsInMemory
{
public:
    RowsInMemory(std::span<const std::uint8_t> file, const Layout &layout)
        : m_next(file.data() + layout.pixelOffset), m_stride(layout.stride)
    {
    }
    const std::uint8_t *next()
    {
        const std::uint8_t *row = m_next;
        m_next += m_stride;
        return row;
    }

private:
    const std::uint8_t *m_next;
    std::uint64_t m_stride;
};

// The rows of a file read from the disk a few at a time, in the file's order, so that a load
// holds the bitmap and a small buffer instead of the whole file beside it. The first bytes of
// the file, read already, serve the rows they hold.
class RowsFromFile
{
public:
    RowsFromFile(OpenedFile &file, std::span<const std::uint8_t> front, const Layout &layout)
        : m_file(file), m_front(front), m_stride(layout.stride),
          m_rowsLeft(static_cast<std::uint64_t>(layout.height))
    {
        m_rowsPerBlock = std::max<std::uint64_t>(1, bmpRowBlockBytes / m_stride);
        m_position = layout.pixelOffset;
        if (m_position > m_front.size())
            m_file.skipTo(m_position);
    }

    const std::uint8_t *next()
    {
        if (m_inBlock == m_blockRows)
            readBlock();
        return m_block.data() + m_stride * m_inBlock++;
    }

private:
    void readBlock()
    {
        m_blockRows = std::min(m_rowsPerBlock, m_rowsLeft);
        m_rowsLeft -= m_blockRows;
        m_inBlock = 0;
        // The headers' check found every row inside the file, the last without its padding.
        const std::uint64_t bytes = std::min(m_stride * m_blockRows, m_file.size() - m_position);
        m_block.resize(static_cast<std::size_t>(m_stride * m_blockRows));
        std::uint8_t *out = m_block.data();
        std::uint64_t wanted = bytes;
        if (m_position < m_front.size()) {
            const std::uint64_t fromFront =
                    std::min<std::uint64_t>(wanted, m_front.size() - m_position);
            std::copy_n(m_front.data() + m_position, fromFront, out);
            out += fromFront;
            wanted -= fromFront;
            if (wanted > 0)
                m_file.skipTo(m_front.size());
        }
        m_file.read(out, static_cast<std::size_t>(wanted));
        m_position += bytes;
    }

    OpenedFile &m_file;
    std::span<const std::uint8_t> m_front;
    const std::uint64_t m_stride;
    std::uint64_t m_rowsLeft;
    std::uint64_t m_rowsPerBlock = 1;
    std::uint64_t m_position = 0; // in the file, of the next row not yet read
    std::vector<std::uint8_t> m_block;
    std::uint64_t m_blockRows = 0;
    std::uint64_t m_inBlock = 0;
};

// Uncompressed rows, which readHeaders found inside the file, taken from rows in the file's
// order.
template <typename Rows> Bitmap decodeUncompressed(Rows &rows, const Layout &layout)
{
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    Bitmap bitmap(width, height);
    const Channel red(layout.masks[0]);
    const Channel green(layout.masks[1]);
    const Channel blue(layout.masks[2]);
    const bool plainXrgb = layout.bitCount == 32 && layout.masks[0] == 0x00FF0000
            && layout.masks[1] == 0x0000FF00 && layout.masks[2] == 0x000000FF;

    Colour seen = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *source = rows.next();
        Colour *target = bitmap.data()
                + std::size_t(layout.topDown ? y : height - 1 - y) * std::size_t(width);
        switch (layout.bitCount) {
        case 1:
            seen &= decodeIndexedRow<1>(source, target, width, layout.palette);
            break;
        case 2:
            seen &= decodeIndexedRow<2>(source, target, width, layout.palette);
            break;
        case 4:
            seen &= decodeIndexedRow<4>(source, target, width, layout.palette);
            break;
        case 8:
            seen &= decodeIndexedRow<8>(source, target, width, layout.palette);
            break;
        case 16:
            decodeBitfieldRow<2>(source, target, width, red, green, blue);
            break;
        case 24:
            decodeRgb24Row(source, target, width);
            break;
        default:
            if (plainXrgb)
                decodeXrgb32Row(source, target, width);
            else
                decodeBitfieldRow<4>(source, target, width, red, green, blue);
            break;
        }
    }
    if ((seen >> 24) != 0xFF)
        refuse("pixel refers past the end of the palette");
    return bitmap;
}

// Runs a stream of run-length coded 8- or 4-bit indices, bottom row first, handing every
// pixel it writes to put(column, rowFromBottom, colour). A run that leaves the image, a code
// cut short by the end of the file, a stream without end-of-bitmap code or an index beyond the
// palette refuses the file.
template <typename Put>
void runRle(std::span<const std::uint8_t> file, const Layout &layout, Put put)
{
    const bool fourBit = layout.compression == compressionRle4;
    const std::int64_t width = layout.width;
    const std::int64_t height = layout.height;
    const std::array<Colour, 256> &palette = layout.palette;

    const std::uint8_t *in = file.data() + layout.pixelOffset;
    const std::uint8_t *const end = file.data() + file.size();
    std::int64_t x = 0;
    std::int64_t y = 0;
    Colour seen = 0xFFFFFFFFu;
    auto checkRoom = [&](std::int64_t count) {
        if (y >= height || x + count > width)
            refuse("RLE data writes past the image");
    };

    for (;;) {
        if (end - in < 2)
            refuse("RLE data ends without end-of-bitmap code");
        const unsigned count = in[0];
        const unsigned value = in[1];
        in += 2;
        if (count != 0) {
            // A run: one index repeated, or for 4 bits two indices alternating.
            checkRoom(count);
            const Colour first = palette[fourBit ? value >> 4 : value];
            const Colour second = palette[fourBit ? value & 0x0F : value];
            seen &= first;
            if (count > 1)
                seen &= second;
            for (unsigned i = 0; i < count; ++i)
                put(x + i, y, (i & 1) ? second : first);
            x += count;
        } else if (value == 0) {
            // End of line.
            if (y >= height)
                refuse("RLE data writes past the image");
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (end - in < 2)
                refuse("RLE data ends without end-of-bitmap code");
            const std::int64_t right = in[0];
            const std::int64_t up = in[1];
            in += 2;
            if (x + right > width || y + up > height)
                refuse("RLE delta moves past the image");
            x += right;
            y += up;
        } else {
            // A literal run of value indices, padded to a whole number of 16-bit words.
            const std::int64_t bytesUsed = fourBit ? (value + 1) / 2 : value;
            const std::int64_t bytesPadded = (bytesUsed + 1) & ~std::int64_t(1);
            if (end - in < bytesPadded)
                refuse("RLE data ends without end-of-bitmap code");
            checkRoom(value);
            for (unsigned i = 0; i < value; ++i) {
                const unsigned index =
                        fourBit ? (i & 1 ? in[i / 2] & 0x0F : in[i / 2] >> 4) : in[i];
                const Colour colour = palette[index];
                seen &= colour;
                put(x + i, y, colour);
            }
            x += value;
            in += bytesPadded;
        }
    }
    if ((seen >> 24) != 0xFF)
        refuse("pixel refers past the end of the palette");
}

// Pixels the stream skips (delta, early end of line or of bitmap) keep palette colour 0. The
// stream is run once without writing before the image is allocated, so that a few bytes
// claiming a huge image and then breaking off cost nothing.
Bitmap decodeRle(std::span<const std::uint8_t> file, const Layout &layout)
{
    runRle(file, layout, [](std::int64_t, std::int64_t, Colour) {});
    const std::size_t width = static_cast<std::size_t>(layout.width);
    const std::size_t height = static_cast<std::size_t>(layout.height);
    Bitmap bitmap(static_cast<int>(width), static_cast<int>(height), layout.palette[0]);
    Colour *const pixels = bitmap.data();
    runRle(file, layout, [&](std::int64_t x, std::int64_t y, Colour colour) {
        pixels[(height - 1 - static_cast<std::size_t>(y)) * width + static_cast<std::size_t>(x)] =
                colour;
    });
    return bitmap;
}

} // namespace

Bitmap decodeBmp(std::span<const std::uint8_t> file)
{
    Layout layout = readHeaders(file, file.size());
    readPalette(file, layout);
    if (layout.compression == compressionRle8 || layout.compression == compressionRle4)
        return decodeRle(file, layout);
    RowsInMemory rows(file, layout);
    return decodeUncompressed(rows, layout);
}

Bitmap readBmpFile(const std::string &path)
{
    OpenedFile file(path, maxFileBytes);
    const std::uint64_t fileSize = file.size();
    // A header that claims more than the file holds costs no more than the header.
    std::vector<std::uint8_t> front(
            static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, fileSize)));
    file.read(front.data(), front.size());
    Layout layout = readHeaders(front, fileSize);
    if (layout.compression == compressionRle8 || layout.compression == compressionRle4) {
        // The runs are read twice, to check them and to decode them: the file is held whole.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize));
        std::copy(front.begin(), front.end(), bytes.begin());
        front = {};
        file.read(bytes.data() + file.position(), bytes.size() - file.position());
        return decodeBmp(bytes);
    }
    // The palette lies between the headers and the pixels.
    const std::uint64_t paletteEnd =
            layout.paletteOffset + std::uint64_t(layout.paletteSize) * layout.paletteEntrySize;
    if (paletteEnd > front.size()) {
        const std::size_t read = front.size();
        front.resize(static_cast<std::size_t>(paletteEnd));
        file.read(front.data() + read, front.size() - read);
    }
    readPalette(front, layout);
    RowsFromFile rows(file, front, layout);
    return decodeUncompressed(rows, layout);
}

std::optional<ImageNeed> bmpNeed(const std::string &path)
{
    try {
        OpenedFile file(path, maxFileBytes);
        std::vector<std::uint8_t> front(
                static_cast<std::size_t>(std::min<std::uint64_t>(headBytes, file.size())));
        file.read(front.data(), front.size());
        const Layout layout = readHeaders(front, file.size());
        ImageNeed need;
        need.width = static_cast<int>(layout.width);
        need.height = static_cast<int>(layout.height);
        const std::uint64_t bitmap = static_cast<std::uint64_t>(layout.width)
                * static_cast<std::uint64_t>(layout.height) * sizeof(Colour);
        if (layout.compression == compressionRle8 || layout.compression == compressionRle4)
            need.loadBytes = file.size() + bitmap;
        else
            need.loadBytes =
                    bitmap + std::min(file.size(), std::max(bmpRowBlockBytes, layout.stride));
        return need;
    } catch (const ReadError &) {
        return std::nullopt;
    }
}

} // namespace core
