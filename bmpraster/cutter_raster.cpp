#include "cutter_raster.h"

#include "texts.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/extended.h"
#include "core/gcode_text.h"
#include "core/parallel_work.h"
#include "core/sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bmpraster {

namespace {

using core::Field;

constexpr double infinity = std::numeric_limits<double>::infinity();

// More passes than any program could hold stand for all of them.
constexpr std::int64_t passLimit = std::int64_t(1) << 40;

// How many passes of the step-down reach the deepest depth: the last pass is the first whose
// level is at least that deep.
std::int64_t passesFor(double deepest, long double stepDown)
{
    if (!(deepest > 0))
        return 1;
    const long double passes = std::ceil(static_cast<long double>(deepest) / stepDown);
    if (!(passes < static_cast<long double>(passLimit)))
        return passLimit;
    std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(passes));
    while (count > 1 && static_cast<long double>(count - 1) * stepDown >= deepest)
        --count;
    return count;
}

// A level's depth as written: to the micrometre at or above it, so that no pass is written
// deeper than its level (a thousandth of a micrometre's grace for a level like 3 x 0.1).
long double levelDepth(long double level)
{
    return std::floor(level * 1000.0L + 1e-6L) / 1000.0L;
}

} // namespace

CutterSettings convertCutterSettings(
        const CutterTexts &texts, long double diameter, char decimalSeparator)
{
    CutterSettings settings;
    long double angle = 90.0L;
    if (texts.shape == core::CutterShape::Vee) {
        angle = core::toDecimal(texts.angle, decimalSeparator);
        if (!(angle > 0.0L && angle < 180.0L))
            throw core::Error(texts::angleOutOfRange);
    }
    settings.cutter = core::Cutter(texts.shape, diameter, angle);
    settings.allowFor = texts.allowFor;
    if (!texts.stepDown.empty()) {
        settings.stepDown = core::toDecimal(texts.stepDown, decimalSeparator);
        if (!(*settings.stepDown > 0.0L))
            throw core::Error(texts::stepDownNotAboveZero);
    }
    if (!texts.stepover.empty())
        settings.stepover = core::toDecimal(texts.stepover, decimalSeparator);
    settings.direction = texts.direction;
    return settings;
}

CutterRaster::CutterRaster(
        core::FormPort &form, const core::CoreState &state, const CutterTexts &texts)
    : m_bitmap(state.bitmap), m_blackDeepest(form.checked(core::Box::CheckBox2)),
      m_words(form, state, m_blackDeepest)
{
    const long double diameter = core::toDecimal(form.text(Field::Edit6), state.decimalSeparator);
    m_tolerance = core::positionTolerance(diameter);
    const CutterSettings settings = convertCutterSettings(texts, diameter, state.decimalSeparator);
    m_allowFor = settings.allowFor;
    m_stepDown = settings.stepDown;
    const int width = m_bitmap.width();
    const int height = m_bitmap.height();
    if (width == 0 || height == 0)
        return;
    m_background = core::backgroundValue(m_bitmap);
    m_words.map();
    const long double cutDepth = m_words.cutDepth();
    for (int grey = 0; grey < 256; ++grey) {
        if (grey == m_background)
            m_askedByGrey[static_cast<std::size_t>(grey)] =
                    m_blackDeepest ? 0.0 : core::stored(cutDepth);
        else if (grey < m_background)
            m_askedByGrey[static_cast<std::size_t>(grey)] = core::stored(
                    core::depthFor(m_blackDeepest ? m_background - grey + 1 : grey, cutDepth));
    }
    form.runAside([&] { plan(settings, state, m_tolerance); });
}

std::uint64_t CutterRaster::workBytes(const core::Bitmap &bitmap, const CutterTexts &texts)
{
    return workBytes(static_cast<std::uint64_t>(bitmap.width())
                    * static_cast<std::uint64_t>(bitmap.height()),
            texts);
}

std::uint64_t CutterRaster::workBytes(std::uint64_t pixels, const CutterTexts &texts)
{
    const std::uint64_t walks = texts.direction == Direction::RowsThenColumns ? 2 : 1;
    // The written positions of every walk with their depths (a walk has at most a position a
    // pixel) and, allowing for the cutter, the asked depths of the map and the footprint,
    // which the map bounds.
    const std::uint64_t perPixel = (sizeof(std::uint32_t) + sizeof(double)) * walks
            + (texts.allowFor ? 2 * sizeof(double) : 0);
    return pixels * perPixel;
}

void CutterRaster::plan(
        const CutterSettings &settings, const core::CoreState &state, double tolerance)
{
    const int width = m_bitmap.width();
    const int height = m_bitmap.height();
    const PixelPitch pitch{ core::quotient(m_words.workWidth(), width),
        core::quotient(m_words.workHeight(), height) };
    const int rowSpacing = settings.stepover ? lineSpacing(*settings.stepover, pitch.y, height) : 1;
    const int columnSpacing =
            settings.stepover ? lineSpacing(*settings.stepover, pitch.x, width) : 1;
    if (settings.direction != Direction::Columns)
        m_walks.push_back({ RasterWalk(true, width, height, rowSpacing), {}, {}, 1, {} });
    if (settings.direction != Direction::Rows)
        m_walks.push_back({ RasterWalk(false, width, height, columnSpacing), {}, {}, 1, {} });

    core::MoveFilter filter = state.moveFilter;
    for (std::size_t w = 0; w < m_walks.size(); ++w) {
        WalkPlan &walk = m_walks[w];
        // Room for every position at once, so that the positions never take more than that.
        walk.written.reserve(walk.walk.size());
        // Most positions lie well within the tolerance of the last one written: a difference
        // in doubles that far below it (its rounding is a hair) cannot pass the filter, which
        // works in extended precision and is asked only about the others.
        const double surelyWithin = tolerance * (1 - 1e-12);
        std::uint32_t index = 0;
        for (std::size_t line = 0; line < walk.walk.lineCount(); ++line)
            for (std::size_t step = 0; step < walk.walk.perLine(); ++step, ++index) {
                const Pixel pixel = walk.walk.at(line, step);
                const double x = m_words.x(pixel.column);
                const double y = m_words.y(pixel.row);
                const core::Position last = filter.lastEmitted();
                if (std::fabs(x - last.x) < surelyWithin && std::fabs(y - last.y) < surelyWithin)
                    continue;
                if (filter.passes(x, y, tolerance))
                    walk.written.push_back(index);
            }
        walk.filterAfter = filter;
        if (m_allowFor) {
            allowForCutter(walk, pitch, settings.cutter);
        } else {
            walk.depths.resize(walk.written.size());
            for (std::size_t k = 0; k < walk.written.size(); ++k)
                walk.depths[k] = asked(walk.pixel(k));
        }

        // The finishing walk across is one pass at the full depths.
        const bool finishing = settings.direction == Direction::RowsThenColumns && w == 1;
        if (m_stepDown && !finishing) {
            double deepest = 0;
            for (const double depth : walk.depths)
                if (depth > deepest)
                    deepest = depth;
            walk.passes = passesFor(deepest, *m_stepDown);
        }
    }
}

void CutterRaster::allowForCutter(WalkPlan &walk, PixelPitch pitch, const core::Cutter &cutter)
{
    const int width = m_bitmap.width();
    const int height = m_bitmap.height();
    // A walk along columns takes the map turned over, its columns as rows.
    const bool alongRows = walk.walk.alongRows();
    const StretchOffsets offsets = alongRows
            ? StretchOffsets(
                    width, height,
                    [this, width](int row, std::span<double> depths) {
                        for (int column = 0; column < width; ++column)
                            depths[static_cast<std::size_t>(column)] = asked({ column, row });
                    },
                    pitch, cutter)
            : StretchOffsets(
                    height, width,
                    [this, height](int column, std::span<double> depths) {
                        for (int row = 0; row < height; ++row)
                            depths[static_cast<std::size_t>(row)] = asked({ column, row });
                    },
                    { pitch.y, pitch.x }, cutter);
    // The least offset over the pixels between two positions, both included: every pixel of
    // the rectangle they span, which holds every pixel the cutter comes nearer to on the move
    // than at either end.
    const auto leastBetween = [&](Pixel a, Pixel b) {
        if (!alongRows) {
            std::swap(a.column, a.row);
            std::swap(b.column, b.row);
        }
        double least = infinity;
        for (int row = std::min(a.row, b.row); row <= std::max(a.row, b.row); ++row)
            least = std::min(least,
                    offsets.least(row, std::min(a.column, b.column), std::max(a.column, b.column)));
        return least;
    };
    const std::size_t count = walk.written.size();
    if (count == 0)
        return;
    // First the moves: depths[k] from the k-th written position to the next (the last stands
    // for itself); then each position takes the lesser of its two moves.
    walk.depths.resize(count);
    const std::size_t parts = std::min<std::size_t>(core::workerCount(), count);
    core::runParts(parts, [&](std::size_t part) {
        for (std::size_t k = count * part / parts; k < count * (part + 1) / parts; ++k) {
            const Pixel from = walk.pixel(k);
            walk.depths[k] = leastBetween(from, k + 1 < count ? walk.pixel(k + 1) : from);
        }
    });
    for (std::size_t k = count - 1; k > 0; --k)
        walk.depths[k] = std::min(walk.depths[k], walk.depths[k - 1]);
}

std::int64_t CutterRaster::positionsVisited() const
{
    std::int64_t visited = 0;
    for (const WalkPlan &walk : m_walks)
        visited += walk.passes * static_cast<std::int64_t>(walk.walk.size());
    return visited;
}

std::uint64_t CutterRaster::linesAtLeast() const
{
    // Every written position gives a line in every pass that has not finished it.
    long double lines = 0;
    for (const WalkPlan &walk : m_walks)
        for (const double depth : walk.depths) {
            lines += walk.passes > 1 && depth > 0
                    ? std::min(std::ceil(static_cast<long double>(depth) / *m_stepDown),
                            static_cast<long double>(walk.passes))
                    : 1.0L;
        }
    constexpr long double most = static_cast<long double>(std::uint64_t(1) << 62);
    return static_cast<std::uint64_t>(std::min(lines, most));
}

std::uint64_t CutterRaster::keptBytes() const
{
    std::uint64_t bytes = 0;
    for (const WalkPlan &walk : m_walks)
        bytes += walk.depths.capacity() * sizeof(double)
                + walk.written.capacity() * sizeof(std::uint32_t);
    return bytes;
}

std::uint64_t CutterRaster::wordTableBytes() const
{
    // Only the depths allowing for the cutter and the passes' levels come from the table.
    if (!m_allowFor && !m_stepDown)
        return 0;
    double deepest = 0;
    for (const WalkPlan &walk : m_walks)
        for (const double depth : walk.depths)
            deepest = std::max(deepest, depth);
    if (m_stepDown)
        deepest = std::max(deepest, static_cast<double>(*m_stepDown));
    const double micrometres =
            std::min(deepest * 1000.0 + 2.0, static_cast<double>(mostWordTableWords));
    return static_cast<std::uint64_t>(micrometres) * sizeof(std::string);
}

void CutterRaster::writePosition(LineSink &sink, Pixel pixel, double depth,
        const std::optional<long double> &level, const std::string *levelWord, bool &lifted)
{
    const bool clipped = level && depth > *level;
    const int grey = m_bitmap.red(pixel.column, pixel.row);
    // At its own asked depth a position has the lines the raster of a point gives it.
    const bool own = !clipped && depth == asked(pixel);
    const bool background = own && grey == m_background;
    const std::string &first = background ? m_words.backgroundLine()
            : !own ? (clipped ? *levelWord : m_words.computedDepthWord(depth))
                   : m_words.depthWord(m_blackDeepest ? m_background - grey + 1 : grey);
    const std::string_view x = m_words.xWord(pixel.column);
    const std::string_view y = m_words.yWord(pixel.row);
    // A line that begins with the travel line lifts the cutter itself.
    if (lifted && !first.starts_with("G00")) {
        sink.line(core::travelLine(m_words.travelHeight()));
        sink.joined({ x, y });
    }
    lifted = false;
    if (background) {
        sink.line(first);
        sink.joined({ x, y });
        return;
    }
    sink.joined({ first, x, y });
}

void joinWords(std::string &line, std::initializer_list<std::string_view> words)
{
    line.clear();
    bool first = true;
    for (const std::string_view word : words) {
        if (!first)
            line += ' ';
        line += word;
        first = false;
    }
}

void LineSink::joined(std::initializer_list<std::string_view> words)
{
    std::string line;
    joinWords(line, words);
    this->line(line);
}

void CutterRaster::write(LineSink &sink, core::MoveFilter *filter)
{
    bool firstPass = true;
    for (WalkPlan &walk : m_walks) {
        // The move filter takes the walk's positions as the plan found it would.
        if (filter)
            *filter = walk.filterAfter;
        for (std::int64_t pass = 1; pass <= walk.passes; ++pass) {
            // The first pass starts from the header's travel line; allowing for the cutter, it
            // also goes down straight at its first position.
            bool lifted = !firstPass || m_allowFor;
            firstPass = false;
            std::optional<long double> level;
            std::optional<long double> finished; // the level the pass before reached
            std::string levelWord;
            if (pass < walk.passes) {
                level = static_cast<long double>(pass) * *m_stepDown;
                levelWord = m_words.computedDepthWord(levelDepth(*level));
            }
            if (pass > 1)
                finished = static_cast<long double>(pass - 1) * *m_stepDown;
            std::size_t done = 0; // positions of the walk visited
            for (std::size_t k = 0; k < walk.written.size(); ++k) {
                sink.positionsDone(walk.written[k] - done);
                const double depth = walk.depths[k];
                if (finished && depth <= *finished)
                    lifted = true;
                else
                    writePosition(sink, walk.pixel(k), depth, level, &levelWord, lifted);
                sink.positionsDone(1);
                done = walk.written[k] + 1;
            }
            sink.positionsDone(walk.walk.size() - done);
        }
    }
}

} // namespace bmpraster
