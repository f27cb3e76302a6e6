#pragma once

#include "core_state.h"
#include "dialogs.h"
#include "form_port.h"

#include <string_view>

namespace core {

// The load command (LoadGerber): asks for a .bmp file, makes it the current bitmap, writes its
// width and height into Edit1 and Edit2, keeps its aspect ratio and sets the decimal separator
// to '.'. A file that cannot be read shows "File read error !" titled windowTitle and changes
// nothing: the previous bitmap stays current. enablesGenerate: bmptrace enables Button2.
// Changes: state.bitmap, state.hasBitmap, state.aspectRatio, state.decimalSeparator.
void loadBitmap(FormPort &form, Dialogs &dialogs, CoreState &state, std::string_view windowTitle,
        bool enablesGenerate);

} // namespace core
