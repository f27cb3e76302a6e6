#pragma once

#include "batch/conversion.h"

namespace bmptrace {

// bmptrace as a conversion without a window drives it: the path walk over a preview that
// shows nothing, ListBox1 saved, the two path options as check boxes.
batch::Program conversionProgram();

} // namespace bmptrace
