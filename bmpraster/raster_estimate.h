#pragma once

#include "cutter_raster.h"

#include "core/core_state.h"
#include "core/form_port.h"

#include <cstdint>

namespace bmpraster {

// At most the bytes that the generate command allocates for the present bitmap and fields:
// the program listing, the optimised listing and the words the raster pass keeps. For the
// raster of a point it follows the pass line by line without making a line, as if every pixel
// passed the move filter; for the cutter's raster it works out the raster (CutterRaster, whose
// work it counts too) and tallies its lines. A field that does not convert ends the estimate
// where it would end the pass. A listing the form does not keep counts nothing, and where
// neither is kept (both stream to their file) the pass is not followed at all: the words are
// all it needs. Changes nothing but what the form's runAside may show.
std::uint64_t estimateBytes(core::FormPort &form, const core::CoreState &state);

// The same for the cutter's raster worked out beforehand (null: a field stops it after its
// header), besides its work (CutterRaster::workBytes). Writes the raster into a tally, unless
// the form keeps neither listing.
std::uint64_t estimateCutterBytes(
        const core::FormPort &form, const core::CoreState &state, CutterRaster *raster);

// At most what the generate command holds besides the bitmap, for a bitmap of width x height
// and the form's fields, when neither listing is kept (both stream to their file): the words
// of the raster, and for the cutter's raster its work and its table of depth words. Told
// before the bitmap is loaded; changes nothing.
std::uint64_t streamingPassBytes(const core::FormPort &form, int width, int height);

} // namespace bmpraster
