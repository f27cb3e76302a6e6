#pragma once

#include "errors.h"

namespace core {

// Arithmetic runs in long double (x87, 64-bit significand); a value that is kept is rounded
// to a double here, so every storage point can be found.
inline double stored(long double value)
{
    return static_cast<double>(value);
}

inline constexpr const char *divisionByZeroMessage = "Floating point division by zero";
inline constexpr const char *invalidOperationMessage = "Invalid floating point operation";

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
