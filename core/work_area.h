#pragma once

#include "core_state.h"
#include "form_port.h"

#include <string>

namespace core {

// Work height for a work width: width / aspect ratio in extended precision, truncated toward
// zero (still a floating-point value). An aspect ratio of 0 raises the division error.
long double heightForWidth(int workWidth, double aspectRatio);

// The status-field text for a minimum cutter diameter d, with the current separator.
std::string readoutText(double diameter, char separator);

// Run when the focus leaves Edit1 (Edit1Change): Edit2 := the height for the width in Edit1,
// then the readout. An error leaves Edit2 and Edit7 as they were.
void recomputeHeight(FormPort &form, const CoreState &state);

// The readout: 2 x (work height in Edit2 / bitmap height) shown in Edit7.
void showReadout(FormPort &form, const CoreState &state);

} // namespace core
