#pragma once

#include <string>

namespace core {

// The patterned number text: "#.###" with places 3, "#.##" with places 2. |v| is first
// written with 18 significant digits, then rounded half-up to the given decimal places.
// Empty when |v| is below 10^-(places+1); otherwise no leading zero, no trailing zeros, no
// thousands separators, no exponent, "-" for a negative value. A value of 10^18 or more is
// written with its 18 significant digits followed by zeros up to the decimal point.
std::string numberText(long double value, int places, char separator);

// The "#.###" text with '.' that every G-code line uses.
inline std::string numberText(long double value)
{
    return numberText(value, 3, '.');
}

// The general float-to-text conversion (up to 15 significant digits): a whole number below
// 10^15 is its decimal digits with "-" when negative; other values in the shortest of plain or
// scientific form ("1.5E20", "1E-5"), with the given separator.
std::string generalText(long double value, char separator);

} // namespace core
