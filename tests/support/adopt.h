#pragma once

#include "core/loading.h"
#include "support/fake_form.h"

#include <utility>

namespace testing_support {

// What a load of bitmap leaves, made by the load's own step (core::adoptBitmap) without a file
// or a dialog; the form's log does not show it, so a transcript starts after the load.
// enablesGenerate: bmptrace enables Button2.
inline void adoptUnlogged(
        FakeForm &form, core::CoreState &state, core::Bitmap bitmap, bool enablesGenerate)
{
    const bool recording = form.recording;
    form.recording = false;
    core::adoptBitmap(form, state, std::move(bitmap), enablesGenerate);
    form.recording = recording;
}

} // namespace testing_support
