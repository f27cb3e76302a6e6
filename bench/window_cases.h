#pragma once

#include "measure.h"

#include "core/bitmap.h"

#include <string>

namespace bench {

// The same commands through the real windows under the offscreen platform: the bitmap is
// made current as a load would, then Button2 and Button3 are clicked; listing views, gauge,
// status field and (bmptrace) preview are all live.
Outcome rasterWindow(core::Bitmap bitmap, bool blackDeepest, const std::string &savePath);
Outcome traceWindow(core::Bitmap bitmap, const std::string &savePath);

} // namespace bench
