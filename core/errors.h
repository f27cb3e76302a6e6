#pragma once

#include <stdexcept>
#include <string>

namespace core {

// Every error a handler may end with; the message is the text its box shows.
struct Error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A field text that the integer or decimal conversion does not accept.
struct ConvertError : Error
{
    using Error::Error;
};

// A division the arithmetic cannot carry out ("Floating point division by zero",
// "Invalid floating point operation"). IEEE arithmetic would quietly give an infinity or a
// NaN that would end up in the program text, so every division the programs make checks its
// divisor and raises this instead.
struct MathError : Error
{
    using Error::Error;
};

// A file that could not be created or written; the message is the system's.
struct InOutError : Error
{
    using Error::Error;
};

// A bitmap file that cannot be opened or is no bitmap the loader accepts. The load shows its
// own box for it; the message only says why, for tests and tools.
struct ReadError : Error
{
    using Error::Error;
};

} // namespace core
