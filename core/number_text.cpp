#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace core {

namespace {

constexpr int maxDigits = 18;

// A finite positive value rounded to nearest with `count` significant decimal digits:
// value ~ d0.d1d2... x 10^exponent.
struct Decimal
{
    char digits[maxDigits];
    int count = 0;
    int exponent = 0;

    // The digit of weight 10^power, 0 beyond the significant ones.
    char digitAt(int power) const
    {
        const int i = exponent - power;
        return i >= 0 && i < count ? digits[i] : '0';
    }
};

Decimal significantDigits(long double magnitude, int count)
{
    // "d." + 17 digits + "e-4951" fits easily.
    char buffer[64];
    const auto result = std::to_chars(
            buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, count - 1);
    Decimal decimal;
    const char *p = buffer;
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && decimal.count < maxDigits)
            decimal.digits[decimal.count++] = *p;
    if (p < result.ptr) {
        ++p;
        if (p < result.ptr && *p == '+')
            ++p;
        std::from_chars(p, result.ptr, decimal.exponent);
    }
    return decimal;
}

// The texts a value without digits gets, so that nothing can fail on it.
std::string nonFiniteText(long double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

} // namespace

// The patterned text decides on the 18-digit decimal form of the value, not on its binary
// value: 0.0625 rounds half up to .063 where a direct fixed conversion would round to even.
std::string numberText(long double value, int places, char separator)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    places = std::max(places, 0);
    const long double magnitude = std::fabs(value);
    if (magnitude == 0.0L)
        return {};
    const Decimal a = significantDigits(magnitude, maxDigits);
    // a < 10^-(places+1), exact on the digits since the bound is a power of ten.
    if (a.exponent < -(places + 1))
        return {};

    // The digits from the highest integer place down to 10^-places, then half up, away from
    // zero, on the digit of 10^-(places+1); the carry may reach a new leading digit.
    const int highest = std::max(a.exponent, 0);
    std::string kept(1, '0'); // room for the carry
    for (int power = highest; power >= -places; --power)
        kept += a.digitAt(power);
    if (a.digitAt(-places - 1) >= '5') {
        std::size_t i = kept.size();
        for (; kept[i - 1] == '9'; --i) // stops at the leading '0' at the latest
            kept[i - 1] = '0';
        ++kept[i - 1];
    }

    const std::size_t integerEnd = kept.size() - static_cast<std::size_t>(places);
    const std::size_t integerStart = std::min(kept.find_first_not_of('0'), integerEnd);
    const std::size_t lastNonZero = kept.find_last_not_of('0');
    const std::size_t fractionEnd = lastNonZero == std::string::npos || lastNonZero < integerEnd
            ? integerEnd
            : lastNonZero + 1;

    std::string text = value < 0 ? "-" : "";
    if (integerStart == integerEnd && fractionEnd == integerEnd)
        return text + separator + std::string(static_cast<std::size_t>(places), '0');
    text.append(kept, integerStart, integerEnd - integerStart);
    if (fractionEnd > integerEnd) {
        text += separator;
        text.append(kept, integerEnd, fractionEnd - integerEnd);
    }
    return text;
}

// Fifteen significant digits; plain form while the integer part has at most 15 digits and the
// value is at least 0.0001, scientific form otherwise (0.00001 is "1E-5").
std::string generalText(long double value, char separator)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0.0L)
        return "0"; // negative zero too
    Decimal a = significantDigits(std::fabs(value), 15);
    while (a.count > 1 && a.digits[a.count - 1] == '0')
        --a.count;
    const std::string digits(a.digits, static_cast<std::size_t>(a.count));

    std::string text = value < 0 ? "-" : "";
    if (a.exponent >= 15 || a.exponent < -4) {
        text += digits.front();
        if (digits.size() > 1)
            text += separator + digits.substr(1);
        text += 'E';
        if (a.exponent < 0)
            text += '-';
        text += std::to_string(std::abs(a.exponent));
    } else if (a.exponent >= 0) {
        for (int power = a.exponent; power >= 0; --power)
            text += a.digitAt(power);
        if (a.count > a.exponent + 1)
            text += separator + digits.substr(static_cast<std::size_t>(a.exponent) + 1);
    } else {
        text += '0';
        text += separator;
        text += std::string(static_cast<std::size_t>(-a.exponent - 1), '0') + digits;
    }
    return text;
}

} // namespace core
