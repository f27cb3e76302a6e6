#include "raster_estimate.h"

#include "core/conversion.h"
#include "core/errors.h"
#include "core/gcode_text.h"
#include "core/listing.h"
#include "core/sampling.h"

#include <algorithm>
#include <array>
#include <cmath>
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

    Shape program;
    Shape optimised;

private:
    bool m_skipping = false;
    std::uint64_t m_previous = 0;
    std::uint64_t m_current = 0;
};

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
    std::vector<std::uint32_t> xLengths;
    std::vector<std::uint32_t> yLengths;
    std::uint64_t xBound = 0;
    std::uint64_t yBound = 0;
    if (exact) {
        xLengths.resize(static_cast<std::size_t>(width));
        for (int column = 0; column < width; ++column)
            xLengths[static_cast<std::size_t>(column)] = static_cast<std::uint32_t>(
                    core::xWord(core::machineX(column, *workWidth, width)).size());
        yLengths.resize(static_cast<std::size_t>(height));
        for (int row = 0; row < height; ++row)
            yLengths[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(
                    core::yWord(core::machineY(row, *workHeight, height)).size());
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

    const int backgroundValue = core::backgroundValue(bitmap);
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
                const auto factor =
                        static_cast<std::size_t>(blackDeepest ? backgroundValue - grey + 1 : grey);
                listings.line(depthLengths[factor] + 1 + position, depthKinds[factor]);
            }
        }
    }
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
    return listings.program.bytes() + listings.optimised.bytes() + words;
}

} // namespace bmpraster
