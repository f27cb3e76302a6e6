#pragma once

#include "bmptrace/pixel.h"

#include <ostream>

namespace bmptrace {

// Printed by GoogleTest in failure messages as (column, row).
inline void PrintTo(const Pixel &pixel, std::ostream *out)
{
    *out << "(" << pixel.column << ", " << pixel.row << ")";
}

} // namespace bmptrace
