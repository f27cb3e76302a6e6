#pragma once

#include "pixel.h"
#include "remaining_pixels.h"

#include "core/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace bmptrace {

// The foreground pixels of the bitmap that the walk has not reached yet, kept so that the
// nearest one is found without reading the whole bitmap. Built at the start of a walk; the
// walk erases every pixel it overwrites.
//
// One bit per pixel, rows of 64-bit words; per row one summary bit per non-empty word, and one
// summary bit per non-empty row, so that empty stretches are skipped a word at a time.
class ForegroundIndex final : public RemainingPixels
{
public:
    ForegroundIndex() = default;

    // From RemainingPixels. Erasing a pixel the index does not hold (or one outside the
    // bitmap) does nothing.
    void rebuild(const core::Bitmap &bitmap, int background) override;
    void erase(Pixel pixel) override;
    std::optional<Pixel> nearest(Pixel from) const override;

    bool contains(Pixel pixel) const;
    bool empty() const { return m_count == 0; }

    // The bytes the index holds for a bitmap of this size.
    static std::uint64_t bytesFor(int width, int height);

private:
    std::size_t wordAt(int column, int row) const;
    int nextInRow(int row, int column) const;
    int previousInRow(int row, int column) const;

    int m_width = 0;
    int m_height = 0;
    int m_wordsPerRow = 0;
    int m_summaryWordsPerRow = 0;
    // m_wordsPerRow words per row; bit k of word w is column 64 w + k.
    std::vector<std::uint64_t> m_bits;
    std::vector<std::uint64_t> m_wordSummary; // per row: bit w set while word w holds a pixel
    std::vector<std::uint64_t> m_rowSummary; // bit r set while row r holds a pixel
    std::int64_t m_count = 0;
};

} // namespace bmptrace
