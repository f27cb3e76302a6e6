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

// The generate command through the window as the user sees it, after the same command
// headless on a copy of the bitmap: the time from the click to the first frame that shows the
// run (bmptrace: the status "Dolgozom... várjon..."; bmpraster: the gauge's first step), the
// longest time between two frames, and the window's time against the headless one, which
// saves to savePath.
Outcome rasterWindowFrames(const core::Bitmap &bitmap, const std::string &savePath);
Outcome traceWindowFrames(const core::Bitmap &bitmap, const std::string &savePath);

// bmptrace as a user runs it on a .bmp file: the file loaded as if chosen in the open dialog,
// then Button2 and Button3 clicked; the time covers all three.
Outcome traceWindowFromFile(const std::string &bmpPath, const std::string &savePath);

// What comes before a generation: starting the program's process (the bmptrace executable run
// with --version, which ends before it makes its application), the application and both
// windows made and the main window shown, then the .bmp file loaded; the time covers all three.
Outcome traceStartupAndLoad(const std::string &bmpPath);

} // namespace bench
