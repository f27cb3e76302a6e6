#pragma once

#include "core/gcode_text.h"
#include "core/position_words.h"

#include <string>
#include <string_view>

namespace testing_support {

// Position words formatted anew for every position, with no table: what the per-run table of
// words must give byte for byte. Counts its formattings.
class FormattedPositionTexts : public core::PositionTexts
{
public:
    // From PositionTexts
    void start(int, int) override { }
    std::string_view positionWords(int, double x, int, double y) override
    {
        ++formattings;
        m_words = core::positionWords(x, y);
        core::replaceCommas(m_words);
        return m_words;
    }

    long long formattings = 0;

private:
    std::string m_words;
};

} // namespace testing_support
