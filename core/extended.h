#pragma once

#include "errors.h"

#include <cmath>

namespace core {

inline constexpr const char *divisionByZeroMessage = "Floating point division by zero";
inline constexpr const char *invalidOperationMessage = "Invalid floating point operation";
inline constexpr const char *overflowMessage = "Floating point overflow";

// A result too large for its type raises the overflow error instead of becoming an infinity
// that would end up in a line as text.
inline long double checkedResult(long double value)
{
    if (std::isinf(value))
        throw MathError(overflowMessage);
    return value;
}

// Arithmetic runs in long double (x87, 64-bit significand); a value that is kept is rounded
// to a double here, so every storage point can be found. A value beyond the double range
// raises the overflow error.
inline double stored(long double value)
{
    const double result = static_cast<double>(value);
    if (std::isinf(result) && !std::isinf(value))
        throw MathError(overflowMessage);
    return result;
}

// numerator / denominator in extended precision; a zero denominator raises the error the
// platform reports for it instead of yielding an infinity or a NaN.
inline long double quotient(long double numerator, long double denominator)
{
    if (denominator == 0.0L)
        throw MathError(numerator == 0.0L || numerator != numerator ? invalidOperationMessage
                                                                    : divisionByZeroMessage);
    return numerator / denominator;
}

} // namespace core
