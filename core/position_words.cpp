#include "position_words.h"

#include "gcode_text.h"

namespace core {

void PositionWordTable::start(int columns, int rows)
{
    // Emptied and sized anew rather than kept, so that no word of another work size survives.
    m_xWords.assign(static_cast<std::size_t>(columns > 0 ? columns : 0), std::string());
    m_yWords.assign(static_cast<std::size_t>(rows > 0 ? rows : 0), std::string());
}

std::string_view PositionWordTable::positionWords(int column, double x, int row, double y)
{
    m_position.assign(xWord(column, x));
    m_position += ' ';
    m_position += yWord(row, y);
    return m_position;
}

void PositionWordTable::make(std::string &word, char axis, double value)
{
    word = axis == 'X' ? core::xWord(value) : core::yWord(value);
    replaceCommas(word);
}

} // namespace core
