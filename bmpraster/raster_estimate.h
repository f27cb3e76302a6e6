#pragma once

#include "core/core_state.h"
#include "core/form_port.h"

#include <cstdint>

namespace bmpraster {

// At most the bytes that the generate command allocates for the present bitmap and fields:
// the program listing, the optimised listing and the words the raster pass keeps. It follows
// the pass line by line without making a line, as if every pixel passed the move filter; a
// field that does not convert ends the estimate where it would end the pass. Changes nothing.
std::uint64_t estimateBytes(const core::FormPort &form, const core::CoreState &state);

} // namespace bmpraster
