#pragma once

#include "preview.h"
#include "remaining_pixels.h"
#include "trace_state.h"

#include "core/form_port.h"
#include "core/position_words.h"

namespace bmptrace {

// The generate command of bmptrace (Button2Click): walks the foreground pixels from (0, 0),
// writing one cutting line per reached position and lifting the tool for jumps of 5 pixels or
// more, overwrites every reached pixel with the background value and paints it on the
// preview. A walk that would not fit in the memory the process may use stops with a
// core::MemoryError before anything changes. An error after the buttons were disabled gives
// the bitmap back as the run found it, hides the preview, enables Button1 and Button2,
// disables Button3 and empties the status field before it goes on to the error box; a failed
// allocation also empties the listing and becomes a core::MemoryError.
// Changes: state.core.bitmap, state.core.moveFilter, state.search.
void generatePath(core::FormPort &form, Preview &preview, TraceState &state);

// The same with the set of remaining pixels given, so that another way of finding the nearest
// one can be measured against the index.
void generatePath(
        core::FormPort &form, Preview &preview, TraceState &state, RemainingPixels &remaining);

// The same with the source of the position words given, so that the program written from the
// per-run table of words can be compared with one that formats every position anew.
void generatePath(core::FormPort &form, Preview &preview, TraceState &state,
        RemainingPixels &remaining, core::PositionTexts &positionTexts);

} // namespace bmptrace
