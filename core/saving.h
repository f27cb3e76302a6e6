#pragma once

#include "dialogs.h"
#include "form_port.h"
#include "listing.h"

#include <string>
#include <string_view>

namespace core {

// Writes every line followed by CR LF. The text goes to a temporary file beside path that is
// renamed over it only when complete, so a failure leaves any existing file as it was and no
// partial file behind. Raises InOutError with the system's message.
void writeListing(const std::string &path, const Listing &lines);

// The save command (Button3Click): asks for a name, appends ".txt", asks before overwriting,
// writes the list. A cancelled dialog or a No changes nothing; disablesSaveButton (bmptrace)
// turns Button3 off once the file is written.
void saveProgram(FormPort &form, Dialogs &dialogs, ListBox listBox, bool disablesSaveButton);

} // namespace core
