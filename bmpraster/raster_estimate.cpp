#include "raster_estimate.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/listing.h"
#include "core/sampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bmpraster {

namespace {

using core::Field;

// What the optimiser tells lines apart by.
enum class Kind { Travel, Cut, Other };

Kind kindOf(std::string_view line)
{
    if (line.starts_with("G00"))
        return Kind::Travel;
    if (line.starts_with("G01"))
        return Kind::Cut;
    return Kind::Other;
}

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
// by the optimiser's rule (see optimiser.cpp).
class Listings
{
public:
    void line(std::uint64_t length, Kind kind)
    {
        program.add(length);
        m_previous = m_current;
        m_current = length;
        if (!m_skipping)
            optimised.add(length);
        if (kind == Kind::Travel)
            m_skipping = true;
        if (kind == Kind::Cut && m_skipping) {
            optimised.add(m_previous);
            optimised.add(length);
            m_skipping = false;
        }
    }

    void line(std::string_view text) { line(text.size(), kindOf(text)); }

    // Outside a travel run every line of the program is a line of the optimised listing too,
    // so a pass may count its lines into both at once (addPixelLines) and follow only the
    // lines that begin a run or come inside one (runLine), as line() would take them.
    bool inRun() const { return m_skipping; }
    void runLine(std::uint64_t length, Kind kind)
    {
        m_previous = m_current;
        m_current = length;
        if (m_skipping) {
            ++m_dropped.lines;
            m_dropped.text += length;
        }
        if (kind == Kind::Travel)
            m_skipping = true;
        if (kind == Kind::Cut && m_skipping) {
            m_readded.add(m_previous);
            m_readded.add(length);
            m_skipping = false;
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
    bool m_skipping = false;
    std::uint64_t m_previous = 0;
    std::uint64_t m_current = 0;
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

template <typename Convert> auto converted(Convert convert) -> std::optional<decltype(convert())>
{
    try {
        return convert();
    } catch (const core::Error &) {
        return std::nullopt;
    }
}

// The lines of the pixels, in the pass's order; false where a field stops the pass.
bool followPixels(const core::FormPort &form, const core::CoreState &state, Listings &listings)
{
    const core::Bitmap &bitmap = state.bitmap;
    const int width = bitmap.width();
    const int height = bitmap.height();
    if (width == 0 || height == 0)
        return true;
    if (!converted(
                [&] { return core::toDecimal(form.text(Field::Edit6), state.decimalSeparator); }))
        return false;
    const std::optional<int> workWidth =
            converted([&] { return core::toInt(form.text(Field::Edit1)); });
    const std::optional<int> workHeight =
            converted([&] { return core::toInt(form.text(Field::Edit2)); });
    if (!workWidth || !workHeight)
        return false;
    // Exact lengths cost a word per column and per row, as the pass itself makes them: up to
    // this many; beyond, the longest words anywhere on the work stand in for all (a word of
    // the largest magnitude written whole, with room for a sign and three decimals).
    constexpr std::int64_t mostWords = 1 << 18;
    const bool exact = static_cast<std::int64_t>(width) + height <= mostWords;
    // The grey values are counted meanwhile: the two halves of the bitmap, each on a thread
    // of its own, while the words are measured here and on a third.
    const core::Colour *pixels = bitmap.data();
    const std::size_t pixelCount =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const core::Colour *middle = pixels + pixelCount / 2;
    std::array<std::future<std::array<std::uint64_t, 256>>, 2> counting = {
        alongside([pixels, middle] { return greyCounts(pixels, middle); }),
        alongside([middle, end = pixels + pixelCount] { return greyCounts(middle, end); }),
    };
    std::vector<std::uint32_t> xLengths;
    std::vector<std::uint32_t> yLengths;
    std::uint64_t xBound = 0;
    std::uint64_t yBound = 0;
    if (exact) {
        std::future<std::vector<std::uint32_t>> rows = alongside([&] {
            std::vector<std::uint32_t> lengths(static_cast<std::size_t>(height));
            for (int row = 0; row < height; ++row)
                lengths[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(
                        core::yWord(core::machineY(row, *workHeight, height)).size());
            return lengths;
        });
        xLengths.resize(static_cast<std::size_t>(width));
        for (int column = 0; column < width; ++column)
            xLengths[static_cast<std::size_t>(column)] = static_cast<std::uint32_t>(
                    core::xWord(core::machineX(column, *workWidth, width)).size());
        yLengths = rows.get();
    } else {
        // Machine positions are linear in the column and the row: the largest lie at the ends.
        const double x = std::max(std::fabs(core::machineX(0, *workWidth, width)),
                std::fabs(core::machineX(width - 1, *workWidth, width)));
        const double y = std::max(std::fabs(core::machineY(0, *workHeight, height)),
                std::fabs(core::machineY(height - 1, *workHeight, height)));
        xBound = core::xWord(std::ceil(x)).size() + 5;
        yBound = core::yWord(std::ceil(y)).size() + 5;
    }

    const std::string travelHeight = form.text(Field::Edit4);
    const bool blackDeepest = form.checked(core::Box::CheckBox2);
    const std::string background = blackDeepest ? core::travelLine(travelHeight)
                                                : core::fullDepthWord(form.text(Field::Edit3));
    const Kind backgroundKind = kindOf(background);
    const std::optional<long double> cutDepth = converted(
            [&] { return core::toDecimal(form.text(Field::Edit3), state.decimalSeparator); });
    // The depth word of every factor: its length and kind, or that making it stops the pass.
    std::array<std::uint32_t, 257> depthLengths{};
    std::array<Kind, 257> depthKinds{};
    std::array<bool, 257> depthStops{};
    for (std::size_t factor = 0; factor < depthStops.size(); ++factor) {
        const std::optional<std::string> word = converted([&] {
            return core::depthWord(
                    core::depthFor(static_cast<int>(factor), cutDepth.value_or(0)), travelHeight);
        });
        depthStops[factor] = !cutDepth || !word;
        if (word) {
            depthLengths[factor] = static_cast<std::uint32_t>(word->size());
            depthKinds[factor] = kindOf(*word);
        }
    }

    // How many pixels have each grey value, read in memory order; the largest grey is the
    // background value.
    std::array<std::uint64_t, 256> count{};
    for (std::future<std::array<std::uint64_t, 256>> &part : counting) {
        const std::array<std::uint64_t, 256> partCount = part.get();
        for (std::size_t grey = 0; grey < 256; ++grey)
            count[grey] += partCount[grey];
    }
    int backgroundValue = 255;
    while (count[static_cast<std::size_t>(backgroundValue)] == 0)
        --backgroundValue;
    const bool stops = !cutDepth
            || std::any_of(depthStops.begin(), depthStops.end(), [](bool stop) { return stop; });
    if (stops) {
        for (int row = 0; row < height; ++row) {
            const bool rightward = row % 2 == 0;
            const std::uint64_t yLength = exact ? yLengths[static_cast<std::size_t>(row)] : yBound;
            for (int step = 0; step < width; ++step) {
                const int column = rightward ? step : width - 1 - step;
                const std::uint64_t xLength =
                        exact ? xLengths[static_cast<std::size_t>(column)] : xBound;
                const std::uint64_t position = xLength + 1 + yLength;
                const int grey = bitmap.red(column, row);
                if (grey == backgroundValue) {
                    listings.line(background.size(), backgroundKind);
                    listings.line(position, Kind::Other);
                } else {
                    if (!cutDepth)
                        return false;
                    const auto factor = static_cast<std::size_t>(
                            blackDeepest ? backgroundValue - grey + 1 : grey);
                    listings.line(depthLengths[factor] + 1 + position, depthKinds[factor]);
                }
            }
        }
        return true;
    }

    // Every pixel appends the same lines whatever comes before it, but for the optimiser's runs:
    // the program listing follows from how many pixels have each grey value (and from the
    // position words, which every pixel has once), and only the stretches inside a travel run
    // need following line by line.
    struct Grey
    {
        std::uint64_t lines = 0; // lines a pixel of this grey appends
        std::uint64_t text = 0; // their text besides the position words
        std::uint64_t longest = 0; // the longest of them besides the position words
        Kind first = Kind::Other; // the kind of its first line
    };
    std::array<Grey, 256> greys{};
    for (int grey = 0; grey < 256; ++grey) {
        Grey &g = greys[static_cast<std::size_t>(grey)];
        if (grey == backgroundValue) {
            g = { 2, background.size(), background.size(), backgroundKind };
        } else {
            const auto factor =
                    static_cast<std::size_t>(blackDeepest ? backgroundValue - grey + 1 : grey);
            // A grey above the background never occurs: the background is the largest.
            if (factor >= depthLengths.size())
                continue;
            g = { 1, depthLengths[factor] + 1, depthLengths[factor] + 1, depthKinds[factor] };
        }
    }
    std::array<bool, 256> beginsRun{};
    for (std::size_t grey = 0; grey < 256; ++grey)
        beginsRun[grey] = greys[grey].first == Kind::Travel;
    std::uint64_t positionText = 0;
    std::uint64_t longestPosition = 0;
    for (int row = 0; row < height; ++row) {
        // The pixels of a row in the order the pass visits them: a step of one either way.
        const bool rightward = row % 2 == 0;
        const std::ptrdiff_t stride = rightward ? 1 : -1;
        const core::Colour *first =
                pixels + static_cast<std::size_t>(row) * width + (rightward ? 0 : width - 1);
        const core::Colour *const end = first + stride * width;
        const std::uint64_t yLength = exact ? yLengths[static_cast<std::size_t>(row)] : yBound;
        for (const core::Colour *pixel = first; pixel != end; pixel += stride) {
            if (!listings.inRun()) {
                // Outside a run only a pixel that begins one needs following.
                while (pixel != end && !beginsRun[static_cast<std::size_t>(core::redOf(*pixel))])
                    pixel += stride;
                if (pixel == end)
                    break;
            }
            const auto grey = static_cast<std::size_t>(core::redOf(*pixel));
            const auto column = static_cast<std::size_t>(
                    pixel - (pixels + static_cast<std::size_t>(row) * width));
            const std::uint64_t xLength = exact ? xLengths[column] : xBound;
            const std::uint64_t position = xLength + 1 + yLength;
            // The program listing is counted below; here only the optimised one.
            if (static_cast<int>(grey) == backgroundValue) {
                listings.runLine(background.size(), backgroundKind);
                listings.runLine(position, Kind::Other);
            } else {
                listings.runLine(greys[grey].text + position, greys[grey].first);
            }
        }
    }
    for (std::size_t column = 0; column < static_cast<std::size_t>(width); ++column) {
        const std::uint64_t xLength = exact ? xLengths[column] : xBound;
        positionText += xLength * static_cast<std::uint64_t>(height);
        longestPosition = std::max(longestPosition, xLength);
    }
    std::uint64_t longestY = 0;
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        const std::uint64_t yLength = exact ? yLengths[row] : yBound;
        positionText += (yLength + 1) * static_cast<std::uint64_t>(width);
        longestY = std::max(longestY, yLength);
    }
    longestPosition += 1 + longestY;
    Shape pixelLines;
    for (std::size_t grey = 0; grey < count.size(); ++grey) {
        if (count[grey] == 0)
            continue;
        pixelLines.lines += count[grey] * greys[grey].lines;
        pixelLines.text += count[grey] * greys[grey].text;
        // At most: the longest position words with the longest word of this grey.
        pixelLines.longest = std::max(pixelLines.longest, greys[grey].longest + longestPosition);
    }
    pixelLines.text += positionText;
    listings.addPixelLines(pixelLines);
    return true;
}

} // namespace

std::uint64_t estimateBytes(const core::FormPort &form, const core::CoreState &state)
{
    Listings listings;
    for (const std::string &line :
            core::rasterHeader(form.text(Field::Edit5), form.text(Field::Edit4)))
        listings.line(line);
    bool complete = false;
    try {
        complete = followPixels(form, state, listings);
    } catch (const core::Error &) {
        // Where the pass fails to map the work, it has appended nothing beyond the header.
    } catch (const std::bad_alloc &) {
        // Not even the estimate's tables fit; the pass needs more than they, and its own
        // failed allocation ends in the same box.
    }
    if (complete) {
        for (const std::string &line : core::footer(form.text(Field::Edit4)))
            listings.line(line);
        for (std::string_view line : { "M5", "X0.0 Y0.0", "M30" })
            listings.optimised.add(line.size());
    }
    // The raster pass keeps a machine position and a word per column and per row.
    const std::uint64_t words = (static_cast<std::uint64_t>(state.bitmap.width())
                                        + static_cast<std::uint64_t>(state.bitmap.height()))
            * (sizeof(double) + sizeof(std::string));
    const std::uint64_t listed = listings.program.bytes() + listings.optimised.bytes() + words;
    // What the allocator and the pass's smaller helpers take beside: a filled disc of 4000²
    // peaked 0.2 % above the listings alone.
    return listed + listed / 50;
}

} // namespace bmpraster
