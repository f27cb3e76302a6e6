#pragma once

#include <QPoint>
#include <QSize>

namespace platform {

// Where a window of the given outer size stands centred on a screen: (screen - window) div 2 on
// each axis, truncated toward zero, so a window 5 pixels wider than the screen stands at -2.
int centredOffset(int screenExtent, int windowExtent);
QPoint centredPosition(QSize screen, QSize window);

} // namespace platform
