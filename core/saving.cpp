#include "saving.h"

#include "controller_save.h"
#include "controller_settings_file.h"
#include "errors.h"
#include "listing_writer.h"
#include "scratch_program.h"
#include "texts.h"
#include "version.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

SaveMethod saveMethod(const SaveTarget &target)
{
    if (!target.exists)
        return SaveMethod::Create;
    if (!target.regularFile)
        return SaveMethod::Refuse;
    if (target.links == 1 && target.ownedByCaller && target.folderTakesNewFiles
            && target.ownershipKeepable)
        return SaveMethod::Replace;
    return SaveMethod::Rewrite;
}

void writeListing(const std::string &path, const Listing &lines)
{
    writeProgramFile(
            path, [&lines](LineSink &sink) { ListingSource(lines).read(sink); }, "\r\n");
}

namespace {

// What a save found at its target.
struct Examined
{
    std::string target; // path with its links followed
    struct stat status = {};
    SaveTarget facts;
};

// Looks at the target: anything but a regular file or nothing is refused, and so is a file
// that a text-file output could not open for writing, which stays as it is.
Examined examine(const std::string &path)
{
    Examined examined;
    examined.target = resolvedTarget(path);
    SaveTarget &facts = examined.facts;
    if (::stat(examined.target.c_str(), &examined.status) == 0) {
        facts.exists = true;
        facts.regularFile = S_ISREG(examined.status.st_mode);
        facts.links = examined.status.st_nlink;
        facts.ownedByCaller = examined.status.st_uid == ::geteuid();
    } else if (errno != ENOENT) {
        cannotWrite(path, errno);
    }
    if (saveMethod(facts) == SaveMethod::Refuse)
        notARegularFile(path, examined.status.st_mode);
    if (facts.exists && ::faccessat(AT_FDCWD, examined.target.c_str(), W_OK, AT_EACCESS) != 0)
        cannotWrite(path, errno);
    return examined;
}

// How a file that must be rewritten in place gets its text.
using Rewrite = std::function<void(const Examined &)>;

// The save by the method saveMethod gives: a new file, named once complete, or the target
// rewritten in place by rewrite.
void save(const std::string &path, const LineProducer &produce, std::string_view lineEnd,
        const Rewrite &rewrite)
{
    Examined examined = examine(path);
    SaveTarget &facts = examined.facts;
    if (saveMethod(facts) == SaveMethod::Rewrite) {
        rewrite(examined);
        return;
    }

    // A new file gets 0666 less the umask, which open applies; a replacing one gets the
    // owner, group and permissions of the file it replaces, or the file is rewritten instead.
    NewFile file(folderOf(examined.target), facts.exists ? 0600 : 0666);
    if (!file.isOpen()) {
        const int error = file.openError();
        facts.folderTakesNewFiles = error != EACCES && error != EPERM;
        if (saveMethod(facts) == SaveMethod::Rewrite) {
            rewrite(examined);
            return;
        }
        cannotWrite(path, error);
    }
    if (facts.exists) {
        facts.ownershipKeepable = file.takeOwnership(examined.status);
        if (saveMethod(facts) == SaveMethod::Rewrite) {
            rewrite(examined);
            return;
        }
    }

    int error = file.write(produce, lineEnd);
    if (error == 0)
        error = file.name(examined.target, facts.exists);
    if (error != 0)
        cannotWrite(path, error);
}

// Takes every line and keeps none.
class Discard final : public LineSink
{
public:
    void line(std::string_view) override { }
};

} // namespace

void writeProgramFile(
        const std::string &path, const LineProducer &produce, std::string_view lineEnd)
{
    const FileSizeSignalIgnored fileSizeSignalIgnored;
    save(path, produce, lineEnd, [&](const Examined &examined) {
        rewriteInPlace(path, examined.target, examined.status, produce, lineEnd);
    });
}

void streamProgramFile(
        const std::string &path, const LineProducer &produce, std::string_view lineEnd)
{
    const FileSizeSignalIgnored fileSizeSignalIgnored;
    bool produced = false;
    const LineProducer once = [&](LineSink &sink) {
        produced = true;
        produce(sink);
    };
    try {
        save(path, once, lineEnd, [&](const Examined &examined) {
            // The file keeps what it holds until the program is complete.
            ScratchProgram scratch(folderOf(examined.target));
            once(scratch);
            if (const int error = scratch.finish())
                cannotWrite(path, error);
            rewriteInPlace(
                    path, examined.target, examined.status,
                    [&scratch](LineSink &sink) { scratch.read(sink); }, lineEnd);
        });
    } catch (const InOutError &) {
        // The target's refusal comes after the program's own error, as when a program is
        // made before it is saved.
        if (!produced) {
            Discard nothing;
            produce(nothing);
        }
        throw;
    }
}

ControllerSaving controllerSaving(
        const CoreState &state, const std::string &programName, Windows window)
{
    return { state.programWriter, programName + " " + programVersion(), state.imageName,
        controllerSettingsPath(), window };
}

namespace {

// Asks before a file is overwritten: false for No. Anything but a regular file of that name
// fails at once, since the question would lead nowhere.
bool mayOverwrite(Dialogs &dialogs, const std::string &name)
{
    struct stat status;
    if (::stat(name.c_str(), &status) != 0)
        return true;
    if (!S_ISREG(status.st_mode))
        notARegularFile(name, status.st_mode);
    return dialogs.warningYesNo(texts::overwritePromptStart + name + texts::overwritePromptEnd);
}

bool endsWithInAnyCase(std::string_view name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    const std::string_view end = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(end[i]) != lower(ending[i]))
            return false;
    }
    return true;
}

} // namespace

void saveProgram(FormPort &form, Dialogs &dialogs, ListBox listBox, bool disablesSaveButton,
        const ControllerSaving &controllers)
{
    std::string filter = texts::textFilter;
    if (controllers.writer)
        for (const ControllerRow &row : controllerRows)
            filter += " | " + controllerFilter(row.controller);
    const std::optional<SaveChoice> chosen = dialogs.saveFile(filter, texts::initialFolder);
    if (!chosen)
        return;

    if (chosen->filterIndex > 0 && controllers.writer
            && chosen->filterIndex <= controllerRows.size()) {
        const Controller controller = controllerRows[chosen->filterIndex - 1].controller;
        const ProgramDescription description =
                describeFields([&form](Field field) { return form.text(field); },
                        controllers.program, controllers.image, controllers.window);
        saveForController(dialogs, controllers, controller, chosen->path,
                ListingSource(form.lines(listBox)), description, true);
        return;
    }

    // Always appended, whatever the chosen name ends with: prog.txt is saved as prog.txt.txt.
    const std::string name = chosen->path + texts::savedSuffix;
    if (!mayOverwrite(dialogs, name))
        return;
    writeListing(name, form.lines(listBox));
    if (disablesSaveButton)
        form.setEnabled(Button::Button3, false);
}

void saveForController(Dialogs &dialogs, const ControllerSaving &controllers, Controller controller,
        const std::string &chosen, const LineSource &source, const ProgramDescription &description,
        bool commasAsPoints)
{
    const std::string_view extension = controllerRow(controller).extension;
    const std::string name =
            endsWithInAnyCase(chosen, extension) ? chosen : chosen + std::string(extension);
    if (!mayOverwrite(dialogs, name))
        return;
    const std::optional<ControllerSettings> settings = dialogs.controllerSettings(
            controller, readControllerSettings(controllers.settingsPath, controller));
    if (!settings)
        return;
    if (!controllers.settingsPath.empty()) {
        try {
            writeControllerSettings(controllers.settingsPath, controller, *settings);
        } catch (const Error &) {
            // The settings are a convenience for the next save; this one goes on.
        }
    }
    ControllerJob job;
    job.controller = controller;
    job.settings = *settings;
    job.description = description;
    job.commasAsPoints = commasAsPoints;
    writeForController(name, *controllers.writer, source, job);
}

} // namespace core
