#include "decimal_separator.h"

#include <clocale>

namespace platform {

char decimalSeparatorFrom(const char *decimalPoint)
{
    if (decimalPoint == nullptr || decimalPoint[0] == '\0' || decimalPoint[1] != '\0')
        return '.';
    const unsigned char c = static_cast<unsigned char>(decimalPoint[0]);
    const bool punctuation = (c >= '!' && c <= '/') || (c >= ':' && c <= '@')
            || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
    if (!punctuation || c == '+' || c == '-')
        return '.';
    return static_cast<char>(c);
}

char localeDecimalSeparator()
{
    const std::lconv *conventions = std::localeconv();
    return decimalSeparatorFrom(conventions ? conventions->decimal_point : nullptr);
}

} // namespace platform
