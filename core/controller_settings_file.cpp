#include "controller_settings_file.h"

#include "errors.h"
#include "file_bytes.h"
#include "listing_writer.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace {

// Far more than the settings of every part of the programs take.
constexpr std::uint64_t largestFile = 1 << 20;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The file's lines, or none when it cannot be read.
std::vector<std::string> linesOf(const std::string &path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(path, largestFile);
    } catch (const std::exception &) {
        return {};
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The name of the section a line opens ("grbl" for "[grbl]"), if it opens one.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return trimmed(line.substr(1, line.size() - 2));
}

// Makes the folder and the ones above it that are missing; a user's configuration folders
// are the user's alone.
void makeFolders(const std::string &folder)
{
    if (folder.empty() || folder == "/" || folder == ".")
        return;
    struct stat status;
    if (::stat(folder.c_str(), &status) == 0)
        return;
    makeFolders(folderOf(folder));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        cannotWrite(folder, errno);
}

// Writes text to path through a file beside it that takes the name once complete; a leftover
// of a process of the same number that was killed part-way is written over.
void replaceFile(const std::string &path, const std::string &text)
{
    const std::string temporary = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        cannotWrite(path, errno);
    std::size_t done = 0;
    int error = 0;
    while (done < text.size() && error == 0) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0)
            done += static_cast<std::size_t>(written);
    }
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        cannotWrite(path, error);
    }
}

// Writes the file's new text in place of the old, the folder made when missing; a file that is
// a link to one kept elsewhere stays a link: its target is replaced.
void replaceSettings(const std::string &path, const std::string &text)
{
    const std::string target = resolvedTarget(path);
    makeFolders(folderOf(target));
    replaceFile(target, text);
}

// Calls setting(key, value) for every setting of the sections named section, in the file's
// order, until it gives false.
template <typename Setting>
void forEachSetting(const std::string &path, std::string_view section, Setting &&setting)
{
    bool inSection = false;
    for (const std::string &line : linesOf(path)) {
        if (const std::optional<std::string_view> name = sectionOf(line)) {
            inSection = *name == section;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string::npos
                && !setting(trimmed(std::string_view(line).substr(0, equals)),
                        trimmed(std::string_view(line).substr(equals + 1))))
            return;
    }
}

} // namespace

std::string controllerSettingsPath()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] == '\0')
            return {};
        folder = std::string(home) + "/.config";
    }
    return folder + "/bmpgcode/controllers.conf";
}

ControllerSettings readControllerSettings(const std::string &path, Controller controller)
{
    ControllerSettings settings = defaultSettings(controller);
    if (path.empty())
        return settings;
    forEachSetting(path, controllerRow(controller).key,
            [&settings](std::string_view key, std::string_view value) {
                if (const std::optional<Setting> setting = settingNamed(key))
                    setSetting(settings, *setting, value);
                return true;
            });
    return settings;
}

void writeControllerSettings(
        const std::string &path, Controller controller, const ControllerSettings &settings)
{
    const std::string_view wanted = controllerRow(controller).key;
    std::string section = std::string(1, '[').append(wanted).append("]\n");
    for (const SettingRow &row : settingRows)
        section.append(row.key)
                .append(1, '=')
                .append(settingText(settings, row.setting))
                .append(1, '\n');

    // Every line of the file but the controller's section, which takes the place of the
    // first one of its name (the end of the file when there is none).
    std::string text;
    bool written = false;
    bool inSection = false;
    for (const std::string &line : linesOf(path)) {
        if (const std::optional<std::string_view> name = sectionOf(line)) {
            inSection = *name == wanted;
            if (inSection && !written) {
                text += section;
                written = true;
            }
        }
        if (!inSection)
            text += line + "\n";
    }
    if (!written)
        text += section;
    replaceSettings(path, text);
}

std::optional<std::string> readSetting(
        const std::string &path, std::string_view section, std::string_view key)
{
    if (path.empty())
        return std::nullopt;
    std::optional<std::string> found;
    forEachSetting(path, section, [&](std::string_view named, std::string_view value) {
        if (named == key)
            found = std::string(value);
        return !found;
    });
    return found;
}

void writeSetting(const std::string &path, std::string_view section, std::string_view key,
        std::string_view value)
{
    const std::string setting = std::string(key).append(1, '=').append(value).append(1, '\n');
    std::vector<std::string> lines = linesOf(path);
    std::string text;
    bool inSection = false;
    bool sectionSeen = false;
    bool written = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (const std::optional<std::string_view> name = sectionOf(line)) {
            // Leaving the section without the line: it goes at the section's end.
            if (inSection && !written) {
                text += setting;
                written = true;
            }
            inSection = *name == section;
            sectionSeen = sectionSeen || inSection;
            text += line + "\n";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string::npos
                && trimmed(std::string_view(line).substr(0, equals)) == key) {
            if (!written)
                text += setting;
            written = true;
            continue;
        }
        text += line + "\n";
    }
    if (!written) {
        if (!sectionSeen)
            text += std::string(1, '[').append(section).append("]\n");
        text += setting;
    }
    replaceSettings(path, text);
}

} // namespace core
