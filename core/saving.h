#pragma once

#include "core_state.h"
#include "dialogs.h"
#include "fields.h"
#include "form_port.h"
#include "listing.h"
#include "listing_writer.h"
#include "program_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// How a save puts the text at its target.
enum class SaveMethod {
    Refuse, // something that is not a regular file stands there: nothing is written
    Create, // no file there yet: a new one, under the name only once it is complete
    Replace, // the complete text beside the file, renamed over it: a failure keeps the old one
    Rewrite, // the file itself emptied and written: its owner, links and folder stay as they are
};

// What is known of a save's target (symbolic links followed) when the method is chosen.
struct SaveTarget
{
    bool exists = false;
    bool regularFile = false;
    std::uint64_t links = 1; // names of the file
    bool ownedByCaller = true; // its owner is the user saving
    bool folderTakesNewFiles = true; // a file may be created beside it
    bool ownershipKeepable = true; // a new file can be given its owner, group and permissions
};

// An existing regular file is replaced only where nothing that belongs to it would be lost:
// one name, the caller's own, in a folder that takes new files, with a group the new file can
// have. Otherwise it is rewritten in place, as a plain text-file output would.
SaveMethod saveMethod(const SaveTarget &target);

// Writes every line followed by CR LF to path: a new file or the replacement of a regular
// file, by the method saveMethod gives. Anything else at path (a folder, a FIFO, a device, a
// socket) is refused and never opened, so nothing blocks. Every failure raises InOutError
// "Nem írható: PATH: REASON" with the system's reason, a file-size limit included; no
// temporary file is ever left; a failed Create or Replace leaves the folder as it was, a
// failed Rewrite leaves the file empty (never a partial program). The folder is synced after
// the file has been named. Symbolic links are written through.
// Changes: SIGXFSZ is ignored while it runs (then restored), so that a file-size limit gives
// the error EFBIG instead of ending the process.
void writeListing(const std::string &path, const Listing &lines);

// The same save with the lines produce gives, each followed by lineEnd. An error produce
// raises ends the save as a failed write does: a new or replacing file is never named, a file
// rewritten in place is left empty.
void writeProgramFile(
        const std::string &path, const LineProducer &produce, std::string_view lineEnd);

// The same save for a program that is made while it is saved, too large to be held first
// (converting without a window): produce runs once, its lines going straight into the new file
// beside the target, which takes the target's name only once produce has ended and everything
// is written. A file that is rewritten in place gets the program only once it is complete, kept
// on disk meanwhile (ScratchProgram), so that an error of produce leaves it as it was. Where
// the target cannot take the program at all, produce still runs, into nothing, so that its own
// error, if it raises one, is the one that ends the save, as when a program is made before it
// is saved.
void streamProgramFile(
        const std::string &path, const LineProducer &produce, std::string_view lineEnd);

// What the save command needs to offer the controllers besides the listing as it stands.
struct ControllerSaving
{
    const ProgramWriter *writer = nullptr; // none: only the listing as it stands is offered
    std::string program; // the program and its version, for the comment block: "bmptrace 1.0"
    std::string image; // the image the listing was made from
    std::string settingsPath; // the per-user settings file; empty: none is read or kept
    Windows window = Windows::Both; // whose fields the description reads
};

// What a window's save offers for the controllers: the state's writer and image, the
// program's name with the version, the user's settings file, the window's fields.
ControllerSaving controllerSaving(
        const CoreState &state, const std::string &programName, Windows window);

// The save command (Button3Click): asks for a name and a type, "Txt file (*.txt)" first,
// then the controllers when controllers.writer is given.
//
// The listing as it stands: appends ".txt", asks before overwriting a regular file (anything
// else of that name fails at once, without the question), writes the list. A cancelled dialog
// or a No changes nothing; disablesSaveButton (bmptrace) turns Button3 off once the file is
// written.
//
// A controller: reads the fields its program depends on first (a field it cannot take
// refuses the save with its box, describeFields), appends the controller's extension unless
// the name ends with it (in any letter case), asks before overwriting as above, then opens
// "Vezérlő beállításai" filled with the settings the settings file keeps for the controller.
// Once confirmed the settings are kept in the file (a file that cannot be written keeps
// nothing and stops nothing) and the listing is written for the controller
// (writeForController, its numbers' decimal commas read as points). A cancelled dialog, a No
// or a refusal changes nothing; Button3 stays as it is, so that the same program can be saved
// for another machine too.
void saveProgram(FormPort &form, Dialogs &dialogs, ListBox listBox, bool disablesSaveButton,
        const ControllerSaving &controllers = {});

// The controller's part of the save once the name is chosen: the extension, the overwrite
// prompt, the settings dialog, the settings file and the program written from source, as
// saveProgram does it. bmpview's save for a controller is this.
void saveForController(Dialogs &dialogs, const ControllerSaving &controllers, Controller controller,
        const std::string &chosen, const LineSource &source, const ProgramDescription &description,
        bool commasAsPoints);

} // namespace core
