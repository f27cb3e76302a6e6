#include "position_words.h"

#include "gcode_text.h"

#include <cstring>

namespace core {

void PositionWordTable::start(int columns, int rows)
{
    // Emptied and sized anew rather than kept, so that no word of another work size survives.
    m_xWords.assign(static_cast<std::size_t>(columns > 0 ? columns : 0), std::string());
    m_yWords.assign(static_cast<std::size_t>(rows > 0 ? rows : 0), std::string());
}

std::string_view PositionWordTable::positionWords(int column, double x, int row, double y)
{
    const std::string &xText = xWord(column, x);
    const std::string &yText = yWord(row, y);
    // Written in place: a visit's words are short, and the buffer keeps its room from one
    // visit to the next.
    m_position.resize(xText.size() + 1 + yText.size());
    char *out = m_position.data();
    std::memcpy(out, xText.data(), xText.size());
    out[xText.size()] = ' ';
    std::memcpy(out + xText.size() + 1, yText.data(), yText.size());
    return m_position;
}

void PositionWordTable::make(std::string &word, char axis, double value)
{
    word = axis == 'X' ? core::xWord(value) : core::yWord(value);
    replaceCommas(word);
}

} // namespace core
