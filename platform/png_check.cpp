#include "png_check.h"

#include "core/bmp_decoder.h"
#include "core/errors.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The reader's own limits: width and height each, and the data of any chunk but the image data.
constexpr std::uint32_t maxDimension = 1000000;
constexpr std::uint32_t maxChunkBytes = 8000000;
constexpr std::uint32_t maxChunkLength = 0x7FFFFFFF;
constexpr std::size_t signatureLength = 8;

[[noreturn]] void refuse(const char *why)
{
    throw core::ReadError(std::string("PNG: ") + why);
}

std::uint32_t bigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
            | std::uint32_t(p[3]);
}

struct Header
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
};

constexpr int colourTypePalette = 3;

int channels(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool validDepth(int colourType, int bitDepth)
{
    switch (colourType) {
    case 0:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

Header readHeader(const std::uint8_t *data, std::uint32_t length)
{
    if (length != 13)
        refuse("header of the wrong length");
    Header header;
    header.width = bigEndian32(data);
    header.height = bigEndian32(data + 4);
    header.bitDepth = data[8];
    header.colourType = data[9];
    if (header.width == 0 || header.height == 0 || header.width > maxDimension
            || header.height > maxDimension)
        refuse("width or height out of range");
    if (std::uint64_t(header.width) * header.height > core::maxBitmapPixels)
        refuse("image larger than the loader accepts");
    if (!validDepth(header.colourType, header.bitDepth))
        refuse("unknown colour type or bit depth");
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        refuse("unknown compression, filter or interlace method");
    header.interlaced = data[12] == 1;
    return header;
}

// Rows and row length (with its filter byte) of each pass the image data holds, in order.
struct Pass
{
    std::uint64_t rows;
    std::uint64_t rowBytes;
};

std::vector<Pass> passes(const Header &header)
{
    const std::uint64_t bitsPerPixel = std::uint64_t(channels(header.colourType)) * header.bitDepth;
    auto pass = [&](std::uint64_t columns, std::uint64_t rows) {
        return Pass{ columns == 0 ? 0 : rows, 1 + (columns * bitsPerPixel + 7) / 8 };
    };
    if (!header.interlaced)
        return { pass(header.width, header.height) };
    // Adam7: first column, first row, column step, row step of each of the seven passes.
    constexpr std::array<std::array<std::uint32_t, 4>, 7> adam7 = { { { 0, 0, 8, 8 },
            { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 },
            { 0, 1, 1, 2 } } };
    std::vector<Pass> result;
    for (const auto &[x0, y0, dx, dy] : adam7) {
        const std::uint64_t columns = header.width > x0 ? (header.width - x0 + dx - 1) / dx : 0;
        const std::uint64_t rows = header.height > y0 ? (header.height - y0 + dy - 1) / dy : 0;
        result.push_back(pass(columns, rows));
    }
    return result;
}

// Follows the inflated image data row by row: every row begins with a filter type of 0 to 4,
// and the data holds exactly the rows of all passes.
class RowWalk
{
public:
    explicit RowWalk(std::vector<Pass> passes) : m_passes(std::move(passes)) { nextRow(); }

    void take(const std::uint8_t *data, std::size_t size)
    {
        while (size > 0) {
            if (m_pass == m_passes.size())
                refuse("more image data than the header describes");
            if (m_leftInRow == m_passes[m_pass].rowBytes && *data > 4)
                refuse("unknown row filter");
            const std::size_t step =
                    static_cast<std::size_t>(std::min<std::uint64_t>(m_leftInRow, size));
            data += step;
            size -= step;
            m_leftInRow -= step;
            if (m_leftInRow == 0) {
                ++m_row;
                nextRow();
            }
        }
    }

    bool complete() const { return m_pass == m_passes.size(); }

private:
    // Moves to the start of the next row, skipping passes without rows.
    void nextRow()
    {
        while (m_pass < m_passes.size() && m_row == m_passes[m_pass].rows) {
            ++m_pass;
            m_row = 0;
        }
        if (m_pass < m_passes.size())
            m_leftInRow = m_passes[m_pass].rowBytes;
    }

    std::vector<Pass> m_passes;
    std::size_t m_pass = 0;
    std::uint64_t m_row = 0;
    std::uint64_t m_leftInRow = 0;
};

// Inflates the image data, chunk after chunk, without keeping it.
class Inflation
{
public:
    explicit Inflation(const Header &header) : m_rows(passes(header))
    {
        if (inflateInit(&m_stream) != Z_OK)
            refuse("out of memory");
    }
    ~Inflation() { inflateEnd(&m_stream); }
    Inflation(const Inflation &) = delete;
    Inflation &operator=(const Inflation &) = delete;

    void take(const std::uint8_t *data, std::uint32_t size)
    {
        // Data after the end of the stream is ignored, as the reader ignores it.
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = size;
        while (!m_ended) {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = static_cast<uInt>(m_buffer.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) // nothing more without more input
                break;
            if (status != Z_OK && status != Z_STREAM_END)
                refuse("image data does not inflate");
            m_rows.take(m_buffer.data(), m_buffer.size() - m_stream.avail_out);
            m_ended = status == Z_STREAM_END;
            // A full buffer may leave output behind that needs no more input.
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
                break;
        }
    }

    void finish() const
    {
        if (!m_ended || !m_rows.complete())
            refuse("image data ends before the image does");
    }

private:
    z_stream m_stream{};
    RowWalk m_rows;
    std::array<std::uint8_t, 1 << 16> m_buffer{};
    bool m_ended = false;
};

bool isLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

void checkPng(std::span<const std::uint8_t> file)
{
    static constexpr std::array<std::uint8_t, signatureLength> signature = { 0x89, 'P', 'N', 'G',
        '\r', '\n', 0x1A, '\n' };
    if (file.size() < signatureLength
            || !std::equal(signature.begin(), signature.end(), file.begin()))
        refuse("no PNG signature");

    Header header;
    std::unique_ptr<Inflation> inflation;
    bool seenPalette = false;
    bool seenData = false;
    bool dataEnded = false;
    std::size_t at = signatureLength;
    for (bool first = true;; first = false) {
        if (file.size() - at < 12)
            refuse("file ends inside a chunk");
        const std::uint8_t *chunk = file.data() + at;
        const std::uint32_t length = bigEndian32(chunk);
        if (length > maxChunkLength || file.size() - at - 12 < length)
            refuse("file ends inside a chunk");
        const std::uint8_t *type = chunk + 4;
        const std::uint8_t *data = chunk + 8;
        if (!std::all_of(type, type + 4, isLetter))
            refuse("chunk type is no name");
        const uLong checksum = crc32(crc32(0L, Z_NULL, 0), type, length + 4);
        if (checksum != bigEndian32(data + length))
            refuse("chunk checksum wrong");
        const std::string name(reinterpret_cast<const char *>(type), 4);
        at += 12 + std::size_t(length);

        if (first) {
            if (name != "IHDR")
                refuse("header is not the first chunk");
            header = readHeader(data, length);
            inflation = std::make_unique<Inflation>(header);
            continue;
        }
        if (name == "IDAT") {
            if (dataEnded)
                refuse("image data split by other chunks");
            if (header.colourType == colourTypePalette && !seenPalette)
                refuse("palette missing before the image data");
            std::uint64_t raw = 0;
            for (const Pass &pass : passes(header))
                raw += pass.rows * pass.rowBytes;
            if (length > std::max<std::uint64_t>(maxChunkBytes, raw))
                refuse("image data chunk too large");
            seenData = true;
            inflation->take(data, length);
            continue;
        }
        if (seenData)
            dataEnded = true;
        if (length > maxChunkBytes)
            refuse("chunk too large");
        if (name == "IEND") {
            if (!seenData)
                refuse("no image data");
            inflation->finish();
            return;
        }
        if (name == "PLTE") {
            if (seenPalette || seenData)
                refuse("palette repeated or after the image data");
            if (header.colourType == colourTypePalette
                    && (length == 0 || length % 3 != 0 || length > 768))
                refuse("palette of the wrong length");
            seenPalette = true;
            continue;
        }
        if (name == "IHDR" || (type[0] & 0x20) == 0)
            refuse("unknown or repeated critical chunk");
    }
}

} // namespace platform
