#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// Where a pass takes the position words of a pixel from.
class PositionTexts
{
public:
    virtual ~PositionTexts() = default;

    // Forgets the words of an earlier pass: the next pass maps a bitmap of columns x rows.
    virtual void start(int columns, int rows) = 0;
    // The position words of the pixel (column, row), whose machine position is (x, y), after
    // the comma replacement; valid until the next call.
    virtual std::string_view positionWords(int column, double x, int row, double y) = 0;
};

// The position words of one pass, kept per column and per row: the X word of a column and the
// Y word of a row are formatted the first time the pass needs them and kept until it ends. A
// pass cannot see its fields change (it holds the window's thread), so a column always comes
// with the same machine X and a row with the same machine Y, and the words are byte for byte
// those that formatting every time gives, at a cost of W + H formattings in place of one or
// two per written line.
class PositionWordTable final : public PositionTexts
{
public:
    PositionWordTable() = default;
    PositionWordTable(int columns, int rows) { start(columns, rows); }

    // From PositionTexts
    void start(int columns, int rows) override;
    std::string_view positionWords(int column, double x, int row, double y) override;

    // "X" and the number text of x ("X0" when it is empty) after the comma replacement, made
    // when the column is first asked for; column is within the bitmap.
    const std::string &xWord(int column, double x)
    {
        std::string &word = m_xWords[static_cast<std::size_t>(column)];
        if (word.empty()) // no finished word is empty, so empty means not made yet
            make(word, 'X', x);
        return word;
    }

    // The same for the Y word of a row.
    const std::string &yWord(int row, double y)
    {
        std::string &word = m_yWords[static_cast<std::size_t>(row)];
        if (word.empty())
            make(word, 'Y', y);
        return word;
    }

private:
    static void make(std::string &word, char axis, double value);

    std::vector<std::string> m_xWords;
    std::vector<std::string> m_yWords;
    std::string m_position;
};

} // namespace core
