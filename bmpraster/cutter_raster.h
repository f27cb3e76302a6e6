#pragma once

#include "cutter_settings.h"
#include "raster_walk.h"
#include "raster_words.h"
#include "tool_offset.h"

#include "core/core_state.h"
#include "core/cutter.h"
#include "core/form_port.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace bmpraster {

// The cutter's settings, converted.
struct CutterSettings
{
    core::Cutter cutter{ core::CutterShape::Flat, 0 };
    bool allowFor = false;
    std::optional<long double> stepDown;
    std::optional<long double> stepover;
    Direction direction = Direction::Rows;
};

// Converts the cutter's fields that count: a V-bit's angle, the step-down and the stepover
// unless empty. A text that does not convert raises the conversion error; an angle outside 0 to
// 180 degrees or a step-down not above 0 raises a core::Error with its box's text.
CutterSettings convertCutterSettings(
        const CutterTexts &texts, long double diameter, char decimalSeparator);

// Where the lines of a raster go: the program listing, or a tally of their lengths.
class LineSink
{
public:
    virtual ~LineSink() = default;
    virtual void line(std::string_view text) = 0;
    // The line of the words, one blank between each two; a tally need not join them.
    virtual void joined(std::initializer_list<std::string_view> words);
    // After every position a pass visits, whether it wrote lines or not: count of them.
    virtual void positionsDone(std::size_t count) = 0;
};

// Into line: the words, one blank between each two.
void joinWords(std::string &line, std::initializer_list<std::string_view> words);

// The raster of a cutter that is not one point, or that goes otherwise than along every row in
// one pass:
// - It walks the rows, the columns, or the rows and then the columns once more (RasterWalk),
//   along every line or those a stepover apart, and the move filter lets positions through as
//   it always does, once per walk.
// - Each position is written at its asked depth (as the raster of a point writes it, with the
//   same lines), or, allowing for the cutter, at the deepest that neither the cutter standing
//   there nor its moves to the written positions before and after cut any pixel deeper than
//   that pixel asks: the least of the tool offset (StretchOffsets) over the pixels of the moves
//   (the rectangle between two written positions holds every pixel the cutter can come nearer
//   to on the way than at either end). Between two positions the cutter then never goes deeper
//   than where it is allowed at every pixel on the way.
// - With a step-down, a walk is made in passes, from shallow to deep: each pass clips the depths
//   to its level, a multiple of the step-down (written to the micrometre at or above it, never
//   deeper), and leaves out the positions the pass before it finished, lifting the cutter over
//   them. The last pass cuts to the full depths. The second walk of rows-then-columns is one
//   pass across, at the full depths.
// - Every pass after the program's first, and the first too when allowing for the cutter,
//   starts lifted; a lifted cutter travels to the next position at the travel height and goes
//   straight down there.
class CutterRaster
{
public:
    // Converts the fields the raster needs, in the order the raster of a point reads them (the
    // cutter's own after the diameter), and works out every written position and its depth;
    // the heavy part runs through form.runAside. Raises what a bad field raises. The move filter
    // is followed in a copy: state is not changed until write().
    CutterRaster(core::FormPort &form, const core::CoreState &state, const CutterTexts &texts);

    // The most bytes the work of the constructor holds at once for the bitmap and settings.
    static std::uint64_t workBytes(const core::Bitmap &bitmap, const CutterTexts &texts);
    // The same for a bitmap of that many pixels, before it is loaded.
    static std::uint64_t workBytes(std::uint64_t pixels, const CutterTexts &texts);

    // Every position each pass visits, for the gauge.
    std::int64_t positionsVisited() const;
    // At least the lines write() gives, worked out without making them.
    std::uint64_t linesAtLeast() const;

    // Writes the lines of every pass. filter, when given, is the process's move filter, which
    // is left as the constructor's copy was after each walk.
    // Changes: *filter.
    void write(LineSink &sink, core::MoveFilter *filter);

    // The bytes of the written positions and depths the raster keeps.
    std::uint64_t keptBytes() const;
    // At most the bytes of the depth words it makes by micrometres (RasterWords), one for each
    // micrometre down to its deepest depth.
    std::uint64_t wordTableBytes() const;
    // The most wordTableBytes gives: a word for every micrometre down to 65.536 mm and one more.
    static constexpr std::uint64_t mostWordTableWords = 65537;

private:
    struct WalkPlan
    {
        RasterWalk walk;
        // The positions the move filter lets through, by their place in the walk, and the
        // depth each is written at.
        std::vector<std::uint32_t> written;
        std::vector<double> depths;
        std::int64_t passes = 1;
        core::MoveFilter filterAfter;

        Pixel pixel(std::size_t k) const
        {
            return walk.at(written[k] / walk.perLine(), written[k] % walk.perLine());
        }
    };

    void plan(const CutterSettings &settings, const core::CoreState &state, double tolerance);
    // The depths of the written positions allowing for the cutter: the least tool offset over
    // the moves to the positions before and after.
    void allowForCutter(WalkPlan &walk, PixelPitch pitch, const core::Cutter &cutter);
    // The depth a pixel asks for.
    double asked(Pixel pixel) const
    {
        return m_askedByGrey[static_cast<std::size_t>(m_bitmap.red(pixel.column, pixel.row))];
    }
    void writePosition(LineSink &sink, Pixel pixel, double depth,
            const std::optional<long double> &level, const std::string *levelWord, bool &lifted);

    const core::Bitmap &m_bitmap;
    int m_background = 255;
    bool m_blackDeepest = false;
    bool m_allowFor = false;
    std::optional<long double> m_stepDown;
    double m_tolerance = 0;
    RasterWords m_words;
    std::array<double, 256> m_askedByGrey{};
    std::vector<WalkPlan> m_walks;
};

} // namespace bmpraster
