#pragma once

#include "batch/conversion.h"

namespace bmpraster {

// bmpraster as a conversion without a window drives it: raster, optimiser and readout,
// ListBox2 saved, "Fekete a legmélyebb" as its one check box.
batch::Program conversionProgram();

} // namespace bmpraster
