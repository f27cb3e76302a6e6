#include "raster_estimate.h"

#include "optimiser.h"
#include "travel_runs.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/listing.h"
#include "core/sampling.h"
#include "core/word_lengths.h"

#include <algorithm>
#include <array>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bmpraster {

namespace {

using core::Field;

// The number of lines, their text and the longest of them.
struct Shape
{
    std::uint64_t lines = 0;
    std::uint64_t text = 0;
    std::uint64_t longest = 0;

    void add(std::uint64_t length)
    {
        ++lines;
        text += length;
        longest = std::max(longest, length);
    }

    std::uint64_t bytes() const { return core::Listing::bytesFor(lines, text, longest); }
};

// Both listings as the lines of the program come: the program's own, and the optimised one
// by the optimiser's rule (TravelRuns).
class Listings
{
public:
    void line(std::uint64_t length, LineKind kind)
    {
        program.add(length);
        const auto endRun = [this](std::uint64_t before, std::uint64_t cut) {
            optimised.add(before);
            optimised.add(cut);
        };
        if (m_runs.take(length, kind, endRun))
            optimised.add(length);
    }

    void line(std::string_view text) { line(text.size(), lineKind(text)); }

    // Outside a travel run every line of the program is a line of the optimised listing too,
    // so a pass may count its lines into both at once (addPixelLines) and follow only the
    // lines that begin a run or come inside one (runLine), as line() would take them.
    bool inRun() const { return m_runs.inRun(); }
    void runLine(std::uint64_t length, LineKind kind)
    {
        const auto endRun = [this](std::uint64_t before, std::uint64_t cut) {
            m_readded.add(before);
            m_readded.add(cut);
        };
        if (!m_runs.take(length, kind, endRun)) {
            ++m_dropped.lines;
            m_dropped.text += length;
        }
    }
    // The lines of the pass counted as they all came: the program's, and the optimised
    // listing's less what runLine dropped and with what it copied twice.
    void addPixelLines(const Shape &lines)
    {
        for (Shape *shape : { &program, &optimised }) {
            shape->lines += lines.lines;
            shape->text += lines.text;
            shape->longest = std::max(shape->longest, lines.longest);
        }
        optimised.lines = optimised.lines - m_dropped.lines + m_readded.lines;
        optimised.text = optimised.text - m_dropped.text + m_readded.text;
        optimised.longest = std::max(optimised.longest, m_readded.longest);
        m_dropped = {};
        m_readded = {};
    }

    Shape program;
    Shape optimised;

private:
    TravelRuns<std::uint64_t> m_runs;
    Shape m_dropped; // lines and text only
    Shape m_readded;
};

// How many of the pixels from first to below end have each grey value, read in memory order.
std::array<std::uint64_t, 256> greyCounts(const core::Colour *first, const core::Colour *end)
{
    std::array<std::uint64_t, 256> count{};
    // Four counts side by side, so that neighbouring pixels of one grey do not wait for each
    // other's increment; added into the totals before a 32-bit count could overflow.
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    constexpr std::ptrdiff_t stretch = std::ptrdiff_t(1) << 30;
    const core::Colour *pixel = first;
    while (pixel < end) {
        const core::Colour *stop = end - pixel > stretch ? pixel + stretch : end;
        for (; stop - pixel >= 4; pixel += 4) {
            ++counts[0][static_cast<std::size_t>(core::redOf(pixel[0]))];
            ++counts[1][static_cast<std::size_t>(core::redOf(pixel[1]))];
            ++counts[2][static_cast<std::size_t>(core::redOf(pixel[2]))];
            ++counts[3][static_cast<std::size_t>(core::redOf(pixel[3]))];
        }
        for (; pixel < stop; ++pixel)
            ++counts[0][static_cast<std::size_t>(core::redOf(*pixel))];
        for (std::array<std::uint32_t, 256> &part : counts) {
            for (std::size_t grey = 0; grey < 256; ++grey)
                count[grey] += part[grey];
            part.fill(0);
        }
    }
    return count;
}

// Runs work on a thread of its own where one can be had, else when its result is asked for.
template <typename Work> auto alongside(Work work)
{
    return std::async(std::launch::async | std::launch::deferred, std::move(work));
}

// How many pixels of a bitmap have each grey value: the two halves are counted on threads of
// their own while the caller measures the words, the longest part of the estimate besides.
class GreyCounting
{
public:
    explicit GreyCounting(const core::Bitmap &bitmap)
    {
        const core::Colour *pixels = bitmap.data();
        const std::size_t pixelCount = static_cast<std::size_t>(bitmap.width())
                * static_cast<std::size_t>(bitmap.height());
        const core::Colour *middle = pixels + pixelCount / 2;
        m_halves = {
            alongside([pixels, middle] { return greyCounts(pixels, middle); }),
            alongside([middle, end = pixels + pixelCount] { return greyCounts(middle, end); }),
        };
    }

    std::array<std::uint64_t, 256> get()
    {
        std::array<std::uint64_t, 256> count{};
        for (std::future<std::array<std::uint64_t, 256>> &half : m_halves) {
            const std::array<std::uint64_t, 256> halfCount = half.get();
            for (std::size_t grey = 0; grey < 256; ++grey)
                count[grey] += halfCount[grey];
        }
        return count;
    }

private:
    std::array<std::future<std::array<std::uint64_t, 256>>, 2> m_halves;
};

template <typename Convert> auto converted(Convert convert) -> std::optional<decltype(convert())>
{
    try {
        return convert();
    } catch (const core::Error &) {
        return std::nullopt;
    }
}

struct WorkSize
{
    int width = 0;
    int height = 0;
};

// The fields the pass converts before its first pixel, in its order (the tolerance, then the
// work size), so that a bad one stops the estimate where it stops the pass: nothing then.
std::optional<WorkSize> workSize(const core::FormPort &form, const core::CoreState &state)
{
    if (!converted(
                [&] { return core::toDecimal(form.text(Field::Edit6), state.decimalSeparator); }))
        return std::nullopt;
    const std::optional<int> workWidth =
            converted([&] { return core::toInt(form.text(Field::Edit1)); });
    const std::optional<int> workHeight =
            converted([&] { return core::toInt(form.text(Field::Edit2)); });
    if (!workWidth || !workHeight)
        return std::nullopt;
    return WorkSize{ *workWidth, *workHeight };
}

// The length of the position words of every column and row.
struct PositionLengths
{
    bool exact = false;
    std::vector<std::uint32_t> columns; // when exact
    std::vector<std::uint32_t> rows;
    std::uint64_t columnBound = 0; // otherwise
    std::uint64_t rowBound = 0;

    std::uint64_t x(std::size_t column) const { return exact ? columns[column] : columnBound; }
    std::uint64_t y(std::size_t row) const { return exact ? rows[row] : rowBound; }
};

// Measured as the pass makes the words, a word per column and per row, where that is cheap
// (the rows on a thread of their own); beyond, the bounds of the words stand in for all.
PositionLengths positionLengths(const core::Bitmap &bitmap, WorkSize work)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    PositionLengths lengths;
    lengths.exact = core::measuresEveryWord(width, height);
    if (!lengths.exact) {
        lengths.columnBound = core::xWordBound(work.width, width);
        lengths.rowBound = core::yWordBound(work.height, height);
        return lengths;
    }
    std::future<std::vector<std::uint32_t>> rows = alongside([&] {
        std::vector<std::uint32_t> rowLengths(static_cast<std::size_t>(height));
        for (int row = 0; row < height; ++row)
            rowLengths[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(
                    core::yWord(core::machineY(row, work.height, height)).size());
        return rowLengths;
    });
    lengths.columns.resize(static_cast<std::size_t>(width));
    for (int column = 0; column < width; ++column)
        lengths.columns[static_cast<std::size_t>(column)] = static_cast<std::uint32_t>(
                core::xWord(core::machineX(column, work.width, width)).size());
    lengths.rows = rows.get();
    return lengths;
}

// The words a pixel's lines begin with, as lengths and kinds: the background's line, and the
// depth word of every depth factor.
struct PixelWords
{
    bool blackDeepest = false;
    std::uint64_t background = 0;
    LineKind backgroundKind = LineKind::Other;
    bool cutDepthConverts = false;
    // Whether the pass may stop at a pixel: the cut depth or some depth word does not convert.
    bool stops = false;
    // A word that does not convert counts as an empty travel word: the pass stops there, so
    // what the estimate counts beyond it only makes the estimate larger.
    std::array<std::uint32_t, 257> depthLengths{};
    std::array<LineKind, 257> depthKinds{};

    std::size_t factorOf(int grey, int backgroundValue) const
    {
        return static_cast<std::size_t>(blackDeepest ? backgroundValue - grey + 1 : grey);
    }
};

// Made from the fields the pass reads for them, in its order.
PixelWords pixelWords(const core::FormPort &form, const core::CoreState &state)
{
    PixelWords words;
    const std::string travelHeight = form.text(Field::Edit4);
    words.blackDeepest = form.checked(core::Box::CheckBox2);
    const std::string background = words.blackDeepest
            ? core::travelLine(travelHeight)
            : core::fullDepthWord(form.text(Field::Edit3));
    words.background = background.size();
    words.backgroundKind = lineKind(background);
    const std::optional<long double> cutDepth = converted(
            [&] { return core::toDecimal(form.text(Field::Edit3), state.decimalSeparator); });
    words.cutDepthConverts = cutDepth.has_value();
    words.stops = !cutDepth;
    words.depthKinds.fill(LineKind::Travel);
    for (std::size_t factor = 0; factor < words.depthLengths.size(); ++factor) {
        const std::optional<std::string> word = converted([&] {
            return core::depthWord(
                    core::depthFor(static_cast<int>(factor), cutDepth.value_or(0)), travelHeight);
        });
        if (!word) {
            words.stops = true;
            continue;
        }
        words.depthLengths[factor] = static_cast<std::uint32_t>(word->size());
        words.depthKinds[factor] = lineKind(*word);
    }
    return words;
}

// Every line of the pass, pixel by pixel, for a pass that may stop at a pixel; false at the
// first pixel that needs a cut depth that does not convert.
bool followEveryLine(const core::Bitmap &bitmap, const PositionLengths &positions,
        const PixelWords &words, int backgroundValue, Listings &listings)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    for (int row = 0; row < height; ++row) {
        const bool rightward = row % 2 == 0;
        const std::uint64_t yLength = positions.y(static_cast<std::size_t>(row));
        for (int step = 0; step < width; ++step) {
            const int column = rightward ? step : width - 1 - step;
            const std::uint64_t position =
                    positions.x(static_cast<std::size_t>(column)) + 1 + yLength;
            const int grey = bitmap.red(column, row);
            if (grey == backgroundValue) {
                listings.line(words.background, words.backgroundKind);
                listings.line(position, LineKind::Other);
            } else {
                if (!words.cutDepthConverts)
                    return false;
                const std::size_t factor = words.factorOf(grey, backgroundValue);
                listings.line(words.depthLengths[factor] + 1 + position, words.depthKinds[factor]);
            }
        }
    }
    return true;
}

// The lines a pixel of one grey appends.
struct GreyLines
{
    std::uint64_t lines = 0;
    std::uint64_t text = 0; // besides the position words
    std::uint64_t longest = 0; // besides the position words
    LineKind first = LineKind::Other;
};

// Every pixel appends the same lines whatever comes before it, but for the optimiser's runs:
// what they are follows from its grey alone.
std::array<GreyLines, 256> greyLines(const PixelWords &words, int backgroundValue)
{
    std::array<GreyLines, 256> greys{};
    for (int grey = 0; grey < 256; ++grey) {
        GreyLines &g = greys[static_cast<std::size_t>(grey)];
        if (grey == backgroundValue) {
            g = { 2, words.background, words.background, words.backgroundKind };
        } else {
            const std::size_t factor = words.factorOf(grey, backgroundValue);
            // A grey above the background never occurs: the background is the largest.
            if (factor >= words.depthLengths.size())
                continue;
            g = { 1, words.depthLengths[factor] + 1u, words.depthLengths[factor] + 1u,
                words.depthKinds[factor] };
        }
    }
    return greys;
}

// Only the stretches of the pass inside a travel run, line by line into the optimised listing;
// the rest of it is counted by pixelLines.
void followRuns(const core::Bitmap &bitmap, const PositionLengths &positions,
        const std::array<GreyLines, 256> &greys, const PixelWords &words, int backgroundValue,
        Listings &result)
{
    // Followed in a copy that nothing else can reach, so that the compiler may keep the tallies
    // and the run's state in registers instead of storing them for every line.
    Listings listings = result;
    const int width = bitmap.width();
    const int height = bitmap.height();
    const core::Colour *pixels = bitmap.data();
    std::array<bool, 256> beginsRun{};
    for (std::size_t grey = 0; grey < 256; ++grey)
        beginsRun[grey] = greys[grey].first == LineKind::Travel;
    for (int row = 0; row < height; ++row) {
        // The pixels of a row in the order the pass visits them: a step of one either way.
        const bool rightward = row % 2 == 0;
        const std::ptrdiff_t stride = rightward ? 1 : -1;
        const core::Colour *rowStart = pixels + static_cast<std::size_t>(row) * width;
        const core::Colour *first = rowStart + (rightward ? 0 : width - 1);
        const core::Colour *const end = first + stride * width;
        const std::uint64_t yLength = positions.y(static_cast<std::size_t>(row));
        for (const core::Colour *pixel = first; pixel != end; pixel += stride) {
            if (!listings.inRun()) {
                // Outside a run only a pixel that begins one needs following.
                while (pixel != end && !beginsRun[static_cast<std::size_t>(core::redOf(*pixel))])
                    pixel += stride;
                if (pixel == end)
                    break;
            }
            const auto grey = static_cast<std::size_t>(core::redOf(*pixel));
            const std::uint64_t position =
                    positions.x(static_cast<std::size_t>(pixel - rowStart)) + 1 + yLength;
            if (static_cast<int>(grey) == backgroundValue) {
                listings.runLine(words.background, words.backgroundKind);
                listings.runLine(position, LineKind::Other);
            } else {
                listings.runLine(greys[grey].text + position, greys[grey].first);
            }
        }
    }
    result = listings;
}

// The lines of every pixel of the pass, from how many pixels have each grey value and from
// the position words, which every pixel has once.
Shape pixelLines(const std::array<std::uint64_t, 256> &count,
        const std::array<GreyLines, 256> &greys, const PositionLengths &positions, int width,
        int height)
{
    std::uint64_t positionText = 0;
    std::uint64_t longestX = 0;
    for (std::size_t column = 0; column < static_cast<std::size_t>(width); ++column) {
        const std::uint64_t xLength = positions.x(column);
        positionText += xLength * static_cast<std::uint64_t>(height);
        longestX = std::max(longestX, xLength);
    }
    std::uint64_t longestY = 0;
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        const std::uint64_t yLength = positions.y(row);
        positionText += (yLength + 1) * static_cast<std::uint64_t>(width);
        longestY = std::max(longestY, yLength);
    }
    const std::uint64_t longestPosition = longestX + 1 + longestY;
    Shape lines;
    for (std::size_t grey = 0; grey < count.size(); ++grey) {
        if (count[grey] == 0)
            continue;
        lines.lines += count[grey] * greys[grey].lines;
        lines.text += count[grey] * greys[grey].text;
        // At most: the longest position words with the longest word of this grey.
        lines.longest = std::max(lines.longest, greys[grey].longest + longestPosition);
    }
    lines.text += positionText;
    return lines;
}

// The lines of the pixels, in the pass's order; false where a field stops the pass. The
// position words are measured and the pixels' own words made while the grey values are
// counted; then the pass is followed line by line where a depth word may stop it, else only
// through its travel runs, the rest counted by grey.
bool followPixels(const core::FormPort &form, const core::CoreState &state, Listings &listings)
{
    const core::Bitmap &bitmap = state.bitmap;
    if (bitmap.width() == 0 || bitmap.height() == 0)
        return true;
    const std::optional<WorkSize> work = workSize(form, state);
    if (!work)
        return false;
    GreyCounting counting(bitmap);
    const PositionLengths positions = positionLengths(bitmap, *work);
    const PixelWords words = pixelWords(form, state);
    // The largest grey present is the background value.
    const std::array<std::uint64_t, 256> count = counting.get();
    int backgroundValue = 255;
    while (count[static_cast<std::size_t>(backgroundValue)] == 0)
        --backgroundValue;
    if (words.stops)
        return followEveryLine(bitmap, positions, words, backgroundValue, listings);
    const std::array<GreyLines, 256> greys = greyLines(words, backgroundValue);
    followRuns(bitmap, positions, greys, words, backgroundValue, listings);
    listings.addPixelLines(pixelLines(count, greys, positions, bitmap.width(), bitmap.height()));
    return true;
}

// Tallies the cutter raster's lines as both listings would hold them.
class TalliedLines final : public LineSink
{
public:
    explicit TalliedLines(Listings &listings) : m_listings(listings) { }

    // From LineSink
    void line(std::string_view text) override { m_listings.line(text); }
    void joined(std::initializer_list<std::string_view> words) override
    {
        std::uint64_t length = words.size() - 1;
        for (const std::string_view word : words)
            length += word.size();
        m_listings.line(length, lineKind(*words.begin()));
    }
    void positionsDone(std::size_t) override { }

private:
    Listings &m_listings;
};

// Whether the form keeps the lines of either listing: where both stream to their file, no
// line needs memory.
bool keepsLines(const core::FormPort &form)
{
    return form.keepsLines(core::ListBox::ListBox1) || form.keepsLines(core::ListBox::ListBox2);
}

// The bytes of the words a raster keeps besides the listings, and of the listings the form
// keeps, with the allocator's share.
// The raster pass keeps a machine position and a word per column and per row.
std::uint64_t rasterWordBytes(int width, int height)
{
    return (static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(height))
            * (sizeof(double) + sizeof(std::string));
}

// What the allocator and the pass's smaller helpers take beside: a filled disc of 4000²
// peaked 0.2 % above the listings alone.
std::uint64_t withAllocator(std::uint64_t bytes)
{
    return bytes + bytes / 50;
}

std::uint64_t withWordsAndAllocator(const Listings &listings, const core::FormPort &form,
        const core::Bitmap &bitmap, std::uint64_t otherWords)
{
    const std::uint64_t words = rasterWordBytes(bitmap.width(), bitmap.height()) + otherWords;
    const std::uint64_t listed =
            (form.keepsLines(core::ListBox::ListBox1) ? listings.program.bytes() : 0)
            + (form.keepsLines(core::ListBox::ListBox2) ? listings.optimised.bytes() : 0) + words;
    return withAllocator(listed);
}

void addHeader(Listings &listings, const core::FormPort &form)
{
    for (const std::string &line :
            core::rasterHeader(form.text(Field::Edit5), form.text(Field::Edit4)))
        listings.line(line);
}

void addEnd(Listings &listings, const core::FormPort &form)
{
    for (const std::string &line : core::footer(form.text(Field::Edit4)))
        listings.line(line);
    for (std::string_view line : optimisedTail)
        listings.optimised.add(line.size());
}

} // namespace

std::uint64_t estimateCutterBytes(
        const core::FormPort &form, const core::CoreState &state, CutterRaster *raster)
{
    Listings listings;
    std::uint64_t words = raster ? raster->wordTableBytes() : 0;
    if (!keepsLines(form))
        return withWordsAndAllocator(listings, form, state.bitmap, words);
    addHeader(listings, form);
    if (raster) {
        // A program of more lines than any memory holds is not tallied line by line: the
        // smallest of its lines, with its index entry, are too much already.
        constexpr std::uint64_t tallied = std::uint64_t(1) << 34;
        if (raster->linesAtLeast() > tallied)
            return raster->linesAtLeast() * 16;
        TalliedLines tally(listings);
        raster->write(tally, nullptr);
        addEnd(listings, form);
    }
    return withWordsAndAllocator(listings, form, state.bitmap, words);
}

std::uint64_t estimateBytes(core::FormPort &form, const core::CoreState &state)
{
    const CutterTexts texts = cutterTexts(form);
    if (!texts.pointRaster()) {
        std::unique_ptr<CutterRaster> raster;
        try {
            raster = std::make_unique<CutterRaster>(form, state, texts);
        } catch (const core::Error &) {
            // The raster stops at the same field, after its header.
        }
        return CutterRaster::workBytes(state.bitmap, texts)
                + estimateCutterBytes(form, state, raster.get());
    }
    Listings listings;
    if (!keepsLines(form))
        return withWordsAndAllocator(listings, form, state.bitmap, 0);
    addHeader(listings, form);
    bool complete = false;
    try {
        complete = followPixels(form, state, listings);
    } catch (const core::Error &) {
        // Where the pass fails to map the work, it has appended nothing beyond the header.
    } catch (const std::bad_alloc &) {
        // Not even the estimate's tables fit; the pass needs more than they, and its own
        // failed allocation ends in the same box.
    }
    if (complete)
        addEnd(listings, form);
    return withWordsAndAllocator(listings, form, state.bitmap, 0);
}

std::uint64_t streamingPassBytes(const core::FormPort &form, int width, int height)
{
    const CutterTexts texts = cutterTexts(form);
    const std::uint64_t words = rasterWordBytes(width, height);
    if (texts.pointRaster())
        return withAllocator(words);
    // The table of depth words at its largest (CutterRaster::wordTableBytes), whatever the
    // depths turn out to be.
    constexpr std::uint64_t depthWords = CutterRaster::mostWordTableWords * sizeof(std::string);
    const std::uint64_t pixels =
            static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return CutterRaster::workBytes(pixels, texts) + withAllocator(words + depthWords);
}

} // namespace bmpraster
