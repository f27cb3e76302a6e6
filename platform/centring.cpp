#include "centring.h"

namespace platform {

int centredOffset(int screenExtent, int windowExtent)
{
    return (screenExtent - windowExtent) / 2; // C++ division truncates toward zero
}

QPoint centredPosition(QSize screen, QSize window)
{
    return { centredOffset(screen.width(), window.width()),
        centredOffset(screen.height(), window.height()) };
}

} // namespace platform
