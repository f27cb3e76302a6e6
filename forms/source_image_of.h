#pragma once

#include "core/core_state.h"
#include "core/form_port.h"
#include "view/source_image.h"

#include <memory>

namespace forms {

// The image the window holds and the work its fields describe, as the program view compares
// a program with: nothing before an image is loaded, or when a field holds no number (the
// view then shows the program alone). The cutter is the caller's to name.
std::shared_ptr<view::SourceImage> sourceImageOf(
        const core::FormPort &form, const core::CoreState &state, view::SourceImage::Kind kind);

} // namespace forms
