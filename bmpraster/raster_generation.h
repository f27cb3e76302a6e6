#pragma once

#include "core/core_state.h"
#include "core/dialogs.h"
#include "core/form_port.h"

namespace bmpraster {

// The raster half of the generate command: ListBox1 := header block, the lines of every pixel
// in serpentine order that passes the move filter, footer block. Empties ListBox2 and Edit7.
// Changes: state.moveFilter.
void generateRaster(core::FormPort &form, core::CoreState &state);

// The whole generate command (Button2Click): without a current bitmap only the message box
// "Előbb nyisson meg egy BMP filet !"; otherwise the raster, the optimiser and the readout.
void generate(core::FormPort &form, core::Dialogs &dialogs, core::CoreState &state);

} // namespace bmpraster
