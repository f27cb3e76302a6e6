#include "foreground_index.h"

#include "core/sampling.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace bmptrace {

namespace {

constexpr int wordBits = 64;
constexpr std::uint64_t allBits = ~std::uint64_t{ 0 };

int wordsFor(int bits)
{
    return (bits + wordBits - 1) / wordBits;
}

std::uint64_t bitOf(int position)
{
    return std::uint64_t{ 1 } << (position % wordBits);
}

// The lowest set bit at `from` or after among wordCount words, or -1.
int nextBit(const std::uint64_t *words, int wordCount, int from)
{
    from = std::max(from, 0);
    int w = from / wordBits;
    if (w >= wordCount)
        return -1;
    std::uint64_t word = words[w] & (allBits << (from % wordBits));
    while (word == 0) {
        if (++w == wordCount)
            return -1;
        word = words[w];
    }
    return w * wordBits + std::countr_zero(word);
}

// The highest set bit at `from` or before among wordCount words, or -1.
int previousBit(const std::uint64_t *words, int wordCount, int from)
{
    if (from < 0 || wordCount == 0)
        return -1;
    from = std::min(from, wordCount * wordBits - 1);
    int w = from / wordBits;
    std::uint64_t word = words[w] & (allBits >> (wordBits - 1 - from % wordBits));
    while (word == 0) {
        if (--w < 0)
            return -1;
        word = words[w];
    }
    return w * wordBits + (wordBits - 1 - std::countl_zero(word));
}

// A pixel found by the outward search, ordered as the row-by-row scan would prefer it: nearer
// first, then the upper row, then the left column.
struct Candidate
{
    std::int64_t squaredDistance;
    int row;
    int column;
    friend auto operator<=>(const Candidate &, const Candidate &) = default;
};

} // namespace

std::uint64_t ForegroundIndex::bytesFor(int width, int height)
{
    const auto rows = static_cast<std::uint64_t>(height);
    const auto words = static_cast<std::uint64_t>(wordsFor(width));
    const auto summaryWords = static_cast<std::uint64_t>(wordsFor(wordsFor(width)));
    return (rows * words + rows * summaryWords + static_cast<std::uint64_t>(wordsFor(height)))
            * sizeof(std::uint64_t);
}

void ForegroundIndex::rebuild(const core::Bitmap &bitmap, int background)
{
    m_width = bitmap.width();
    m_height = bitmap.height();
    m_wordsPerRow = wordsFor(m_width);
    m_summaryWordsPerRow = wordsFor(m_wordsPerRow);
    m_bits.assign(static_cast<std::size_t>(m_height) * static_cast<std::size_t>(m_wordsPerRow), 0);
    m_wordSummary.assign(
            static_cast<std::size_t>(m_height) * static_cast<std::size_t>(m_summaryWordsPerRow), 0);
    m_rowSummary.assign(static_cast<std::size_t>(wordsFor(m_height)), 0);
    m_count = 0;

    const core::Colour *line = bitmap.data();
    for (int row = 0; row < m_height; ++row, line += m_width) {
        std::uint64_t *bits = &m_bits[wordAt(0, row)];
        std::uint64_t *summary =
                &m_wordSummary[static_cast<std::size_t>(row) * m_summaryWordsPerRow];
        std::int64_t rowCount = 0;
        for (int w = 0; w < m_wordsPerRow; ++w) {
            const core::Colour *colours = line + w * wordBits;
            const int length = std::min(wordBits, m_width - w * wordBits);
            std::uint64_t word = 0;
            for (int k = 0; k < length; ++k)
                word |= static_cast<std::uint64_t>(
                                core::isForeground(core::redOf(colours[k]), background))
                        << k;
            bits[w] = word;
            if (word != 0) {
                summary[w / wordBits] |= bitOf(w);
                rowCount += std::popcount(word);
            }
        }
        if (rowCount != 0) {
            m_rowSummary[row / wordBits] |= bitOf(row);
            m_count += rowCount;
        }
    }
}

void ForegroundIndex::erase(Pixel pixel)
{
    if (!contains(pixel))
        return;
    const std::size_t i = wordAt(pixel.column, pixel.row);
    m_bits[i] &= ~bitOf(pixel.column);
    --m_count;
    if (m_bits[i] != 0)
        return;
    std::uint64_t *summary =
            &m_wordSummary[static_cast<std::size_t>(pixel.row) * m_summaryWordsPerRow];
    const int w = pixel.column / wordBits;
    summary[w / wordBits] &= ~bitOf(w);
    if (std::all_of(summary, summary + m_summaryWordsPerRow,
                [](std::uint64_t word) { return word == 0; }))
        m_rowSummary[pixel.row / wordBits] &= ~bitOf(pixel.row);
}

bool ForegroundIndex::contains(Pixel pixel) const
{
    if (pixel.column < 0 || pixel.row < 0 || pixel.column >= m_width || pixel.row >= m_height)
        return false;
    return (m_bits[wordAt(pixel.column, pixel.row)] & bitOf(pixel.column)) != 0;
}

// The scan from the top-left corner stops at the first pixel closer than 2 (squared distance
// below 4, the 3 x 3 block around `from`), so that block is looked at first in scan order;
// otherwise rows are searched outward from `from` until a row is farther than the best pixel.
std::optional<Pixel> ForegroundIndex::nearest(Pixel from) const
{
    if (m_count == 0)
        return std::nullopt;

    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const Pixel pixel{ from.column + dc, from.row + dr };
            if (contains(pixel))
                return pixel;
        }

    const int rowWords = static_cast<int>(m_rowSummary.size());
    const std::int64_t fromRow = from.row;
    const std::int64_t fromColumn = from.column;
    std::optional<Candidate> best;

    const auto consider = [&](int row, int column, std::int64_t dy) {
        if (column < 0)
            return;
        const std::int64_t dx = column - fromColumn;
        const Candidate candidate{ dy * dy + dx * dx, row, column };
        if (!best || candidate < *best)
            best = candidate;
    };

    int down = from.row >= m_height ? -1 : nextBit(m_rowSummary.data(), rowWords, from.row);
    int up = from.row <= 0 ? -1 : previousBit(m_rowSummary.data(), rowWords, from.row - 1);
    constexpr std::int64_t noRow = std::numeric_limits<std::int64_t>::max();
    while (down >= 0 || up >= 0) {
        const std::int64_t dyDown = down >= 0 ? down - fromRow : noRow;
        const std::int64_t dyUp = up >= 0 ? fromRow - up : noRow;
        const bool upward = dyUp <= dyDown;
        const int row = upward ? up : down;
        const std::int64_t dy = upward ? dyUp : dyDown;
        // Every later row is at least dy away; one exactly as far as the best may still tie it
        // and win as the upper row.
        if (best && dy * dy > best->squaredDistance)
            break;
        consider(row, previousInRow(row, from.column), dy);
        consider(row, nextInRow(row, from.column), dy);
        if (upward)
            up = previousBit(m_rowSummary.data(), rowWords, up - 1);
        else
            down = nextBit(m_rowSummary.data(), rowWords, down + 1);
    }
    return Pixel{ best->column, best->row };
}

std::size_t ForegroundIndex::wordAt(int column, int row) const
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_wordsPerRow)
            + static_cast<std::size_t>(column / wordBits);
}

// The leftmost pixel of the row at `column` or to its right, or -1.
int ForegroundIndex::nextInRow(int row, int column) const
{
    column = std::max(column, 0);
    if (column >= m_width)
        return -1;
    const std::uint64_t *bits = &m_bits[wordAt(0, row)];
    const int w = column / wordBits;
    const std::uint64_t word = bits[w] & (allBits << (column % wordBits));
    if (word != 0)
        return w * wordBits + std::countr_zero(word);
    const int next = nextBit(&m_wordSummary[static_cast<std::size_t>(row) * m_summaryWordsPerRow],
            m_summaryWordsPerRow, w + 1);
    return next < 0 ? -1 : next * wordBits + std::countr_zero(bits[next]);
}

// The rightmost pixel of the row at `column` or to its left, or -1.
int ForegroundIndex::previousInRow(int row, int column) const
{
    column = std::min(column, m_width - 1);
    if (column < 0)
        return -1;
    const std::uint64_t *bits = &m_bits[wordAt(0, row)];
    const int w = column / wordBits;
    const std::uint64_t word = bits[w] & (allBits >> (wordBits - 1 - column % wordBits));
    if (word != 0)
        return w * wordBits + (wordBits - 1 - std::countl_zero(word));
    const int previous =
            previousBit(&m_wordSummary[static_cast<std::size_t>(row) * m_summaryWordsPerRow],
                    m_summaryWordsPerRow, w - 1);
    return previous < 0 ? -1
                        : previous * wordBits + (wordBits - 1 - std::countl_zero(bits[previous]));
}

} // namespace bmptrace
