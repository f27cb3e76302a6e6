#pragma once

#include "core/form_port.h"

namespace bmpraster {

// Copies ListBox1 into ListBox2, keeping of every travel run (a line beginning "G00" up to the
// next line beginning "G01") only its first line and the line before the "G01", then appends
// "M5", "X0.0 Y0.0", "M30". One gauge step per line read.
void optimise(core::FormPort &form);

} // namespace bmpraster
