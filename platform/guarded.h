#pragma once

#include "core/dialogs.h"

#include <functional>

class QWidget;

namespace platform {

// Runs one event handler of window the way the platform's message loop does: an error that
// escapes the handler ends it and is shown in the default error box, titled with the window's
// caption and worded with the error's message; what the handler had changed stays changed.
// Nothing escapes into Qt, where an exception leaving an event ends the process.
void guarded(core::Dialogs &dialogs, const QWidget &window, const std::function<void()> &handler);

} // namespace platform
