#include "startup.h"

namespace bmpraster {

std::unique_ptr<TForm1> createWindow(core::CoreState &state, core::Dialogs &dialogs)
{
    return std::make_unique<TForm1>(state, dialogs);
}

} // namespace bmpraster
