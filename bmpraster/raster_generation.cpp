#include "raster_generation.h"

#include "optimiser.h"
#include "raster_estimate.h"
#include "texts.h"

#include "core/conversion.h"
#include "core/gcode_text.h"
#include "core/memory_budget.h"
#include "core/position_words.h"
#include "core/sampling.h"
#include "core/work_area.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace bmpraster {

namespace {

using core::Field;
using core::ListBox;

// The largest depth factor: background value 255, grey 0, black deepest.
constexpr int maxFactor = 256;

// The words of one raster pass. The fields cannot change while the pass runs (it holds the
// window's thread), so every field is converted when the pass first needs it, which is where
// a bad text stops it, and every text that recurs is made once: an X word per column, a Y word
// per row (the shared table of position words), a depth word per depth factor.
class RasterWords
{
public:
    RasterWords(const core::FormPort &form, const core::CoreState &state, bool blackDeepest)
        : m_form(form), m_bitmap(state.bitmap), m_decimalSeparator(state.decimalSeparator),
          m_travelHeight(form.text(Field::Edit4)),
          m_backgroundLine(blackDeepest ? core::travelLine(m_travelHeight)
                                        : core::fullDepthWord(form.text(Field::Edit3)))
    {
    }

    // Converts the work width and height and maps every column and row.
    void map()
    {
        const int workWidth = core::toInt(m_form.text(Field::Edit1));
        const int workHeight = core::toInt(m_form.text(Field::Edit2));
        const int width = m_bitmap.width();
        const int height = m_bitmap.height();
        m_xs.resize(width);
        for (int column = 0; column < width; ++column)
            m_xs[column] = core::machineX(column, workWidth, width);
        m_ys.resize(height);
        for (int row = 0; row < height; ++row)
            m_ys[row] = core::machineY(row, workHeight, height);
        m_positionWords.start(width, height);
    }

    double x(int column) const { return m_xs[column]; }
    double y(int row) const { return m_ys[row]; }
    const std::string &xWord(int column) { return m_positionWords.xWord(column, m_xs[column]); }
    const std::string &yWord(int row) { return m_positionWords.yWord(row, m_ys[row]); }

    // The first of the background lines, kept exactly as typed.
    const std::string &backgroundLine() const { return m_backgroundLine; }

    // The depth word of a factor after the comma replacement; the first one converts the cut
    // depth.
    const std::string &depthWord(int factor)
    {
        std::optional<std::string> &word = m_depthWords[factor];
        if (!word) {
            if (!m_cutDepth)
                m_cutDepth = core::toDecimal(m_form.text(Field::Edit3), m_decimalSeparator);
            word = core::depthWord(core::depthFor(factor, *m_cutDepth), m_travelHeight);
            core::replaceCommas(*word);
        }
        return *word;
    }

private:
    const core::FormPort &m_form;
    const core::Bitmap &m_bitmap;
    const char m_decimalSeparator;
    const std::string m_travelHeight;
    const std::string m_backgroundLine;
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    core::PositionWordTable m_positionWords;
    std::optional<long double> m_cutDepth;
    std::array<std::optional<std::string>, maxFactor + 1> m_depthWords;
};

void appendAll(core::FormPort &form, ListBox listBox, const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        form.append(listBox, line);
}

} // namespace

void generateRaster(core::FormPort &form, core::CoreState &state)
{
    form.clear(ListBox::ListBox1);
    form.clear(ListBox::ListBox2);
    form.setText(Field::Edit7, "");
    appendAll(form, ListBox::ListBox1,
            core::rasterHeader(form.text(Field::Edit5), form.text(Field::Edit4)));

    const double tolerance = core::positionTolerance(
            core::toDecimal(form.text(Field::Edit6), state.decimalSeparator));

    const core::Bitmap &bitmap = state.bitmap;
    const int width = bitmap.width();
    const int height = bitmap.height();
    form.setGaugeProgress(0);
    // Two steps per pixel: one for the raster, one for each line the optimiser reads.
    form.setGaugeMaximum(static_cast<std::int64_t>(height) * 2 * width);

    const int background = height > 0 ? core::backgroundValue(bitmap) : 255;
    const bool blackDeepest = form.checked(core::Box::CheckBox2);
    RasterWords words(form, state, blackDeepest);
    // Nothing shows between here and the first pixel, where the work size is first needed, so
    // converting it here stops a bad field at the same point.
    if (width > 0 && height > 0)
        words.map();
    std::string line;
    for (int row = 0; row < height; ++row) {
        // Serpentine: even rows to the right, odd rows back to the left, so the walk steps
        // straight down at each change of row.
        const bool rightward = row % 2 == 0;
        for (int step = 0; step < width; ++step) {
            const int column = rightward ? step : width - 1 - step;
            const int grey = bitmap.red(column, row);
            if (state.moveFilter.passes(words.x(column), words.y(row), tolerance)) {
                line.clear();
                if (grey == background) {
                    form.append(ListBox::ListBox1, words.backgroundLine());
                } else {
                    const int factor = blackDeepest ? background - grey + 1 : grey;
                    line += words.depthWord(factor);
                    line += ' ';
                }
                line += words.xWord(column);
                line += ' ';
                line += words.yWord(row);
                form.append(ListBox::ListBox1, line);
            }
            form.stepGauge();
            form.refresh(ListBox::ListBox1);
        }
    }

    appendAll(form, ListBox::ListBox1, core::footer(form.text(Field::Edit4)));
    form.refresh(ListBox::ListBox1);
}

void generate(core::FormPort &form, core::Dialogs &dialogs, core::CoreState &state)
{
    if (!state.hasBitmap) {
        dialogs.message(texts::windowTitle, texts::openFirst);
        return;
    }
    // Before anything changes: the listings must fit beside what the process holds, less the
    // listings that the command empties first.
    const std::uint64_t needed = estimateBytes(form, state);
    core::requireMemory(needed,
            form.lines(ListBox::ListBox1).memoryBytes()
                    + form.lines(ListBox::ListBox2).memoryBytes());

    // Only a complete program may stand in ListBox2, which is what is saved.
    bool rasterDone = false;
    try {
        generateRaster(form, state);
        rasterDone = true;
        optimise(form);
    } catch (const std::bad_alloc &) {
        const std::optional<std::uint64_t> usable = core::memoryProbe().figures().usable();
        form.clear(ListBox::ListBox2);
        if (!rasterDone)
            form.clear(ListBox::ListBox1);
        throw core::allocationFailed(needed, usable);
    } catch (...) {
        form.clear(ListBox::ListBox2);
        throw;
    }
    core::showReadout(form, state);
}

} // namespace bmpraster
