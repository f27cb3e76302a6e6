#include "memory_budget.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace core {

namespace {

// Reads a small system file into buffer without allocating; the text read, empty when the
// file cannot be read.
template <std::size_t size>
std::string_view readSmallFile(const char *path, std::array<char, size> &buffer) noexcept
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    std::size_t used = 0;
    while (used < buffer.size()) {
        const ssize_t got = ::read(descriptor, buffer.data() + used, buffer.size() - used);
        if (got <= 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    return { buffer.data(), used };
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> number(std::string_view text)
{
    text = trimmed(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> smaller(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

bool hasController(std::string_view list, std::string_view name)
{
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == name)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The room under the limits of the control group this process is in and of every group above
// it: version 2 (one hierarchy) first, then version 1's memory controller.
std::optional<std::uint64_t> systemGroupRoom() noexcept
{
    std::array<char, 4096> groups{};
    const std::string_view text = readSmallFile("/proc/self/cgroup", groups);
    std::array<char, 64> limitBuffer{};
    std::array<char, 64> usageBuffer{};
    std::array<char, 512> path{};
    std::optional<std::uint64_t> room;

    // Joins base and relative into path; false when it does not fit.
    auto join = [&path](std::string_view base, std::string_view relative, std::string_view file) {
        if (base.size() + relative.size() + file.size() + 2 > path.size())
            return false;
        char *out = std::copy(base.begin(), base.end(), path.data());
        out = std::copy(relative.begin(), relative.end(), out);
        *out++ = '/';
        out = std::copy(file.begin(), file.end(), out);
        *out = '\0';
        return true;
    };
    auto roomIn = [&](std::string_view base, std::string_view relative, std::string_view limitFile,
                          std::string_view usageFile) -> std::optional<std::uint64_t> {
        if (!join(base, relative, limitFile))
            return std::nullopt;
        const std::string_view limit = readSmallFile(path.data(), limitBuffer);
        if (limit.empty())
            return std::nullopt;
        if (!join(base, relative, usageFile))
            return std::nullopt;
        return groupRoom(limit, readSmallFile(path.data(), usageBuffer));
    };
    // Every group from relative up to the hierarchy's root.
    auto roomUpwards = [&](std::string_view base, std::string_view relative,
                               std::string_view limitFile, std::string_view usageFile) {
        while (true) {
            room = smaller(room, roomIn(base, relative, limitFile, usageFile));
            const std::size_t slash = relative.rfind('/');
            if (relative.empty() || slash == std::string_view::npos)
                break;
            relative = relative.substr(0, slash);
        }
    };

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view relative = line.substr(second + 1);
        if (relative == "/")
            relative = {};
        if (controllers.empty()) {
            // Mounted alone, or beside version 1 as its "unified" hierarchy.
            roomUpwards("/sys/fs/cgroup", relative, "memory.max", "memory.current");
            roomUpwards("/sys/fs/cgroup/unified", relative, "memory.max", "memory.current");
        } else if (hasController(controllers, "memory")) {
            roomUpwards("/sys/fs/cgroup/memory", relative, "memory.limit_in_bytes",
                    "memory.usage_in_bytes");
        }
    }
    return room;
}

class SystemProbe final : public MemoryProbe
{
public:
    MemoryFigures figures() const noexcept override
    {
        MemoryFigures figures;
        std::array<char, 8192> buffer{};
        figures.available = meminfoBytes(readSmallFile("/proc/meminfo", buffer), "MemAvailable:");
        figures.groupRoom = systemGroupRoom();
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            buffer.fill('\0');
            const std::optional<std::uint64_t> size =
                    meminfoBytes(readSmallFile("/proc/self/status", buffer), "VmSize:");
            const std::uint64_t used = size.value_or(0);
            figures.addressRoom = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        }
        return figures;
    }
};

const SystemProbe systemProbe;
const MemoryProbe *probeInUse = &systemProbe;

std::string mebibytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (std::uint64_t(1) << 20) - 1) >> 20) + " MiB";
}

// What needs the memory, as the boxes name it.
constexpr const char *program = "a G-Code programhoz";
constexpr const char *image = "a képhez";
constexpr const char *nothingChanged = " Semmi sem változott.";

std::string figuresText(
        const char *subject, std::uint64_t needed, std::optional<std::uint64_t> usable)
{
    std::string text = std::string(subject) + " kb. " + mebibytes(needed) + " kell";
    if (usable)
        text += ", de csak " + mebibytes(*usable) + " áll rendelkezésre";
    return text + ".";
}

} // namespace

std::optional<std::uint64_t> MemoryFigures::usable() const
{
    return smaller(smaller(available, groupRoom), addressRoom);
}

const MemoryProbe &memoryProbe()
{
    return *probeInUse;
}

ScopedMemoryProbe::ScopedMemoryProbe(const MemoryProbe &probe) : m_previous(probeInUse)
{
    probeInUse = &probe;
}

ScopedMemoryProbe::~ScopedMemoryProbe()
{
    probeInUse = m_previous;
}

std::optional<std::uint64_t> meminfoBytes(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string_view::npos) {
        if (at == 0 || text[at - 1] == '\n')
            break;
        at += key.size();
    }
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(at + key.size());
    rest = rest.substr(0, rest.find('\n'));
    rest = trimmed(rest);
    const bool kilobytes = rest.ends_with("kB");
    if (kilobytes)
        rest.remove_suffix(2);
    const std::optional<std::uint64_t> value = number(rest);
    if (!value)
        return std::nullopt;
    return kilobytes ? *value * 1024 : *value;
}

std::optional<std::uint64_t> groupRoom(std::string_view limit, std::string_view usage)
{
    const std::optional<std::uint64_t> most = number(limit);
    if (!most) // "max": no limit
        return std::nullopt;
    const std::uint64_t used = number(usage).value_or(0);
    return *most > used ? *most - used : 0;
}

void requireMemory(std::uint64_t needed, std::uint64_t freedFirst)
{
    std::optional<std::uint64_t> usable = memoryProbe().figures().usable();
    if (usable)
        *usable += freedFirst;
    if (usable && needed > *usable)
        throw notEnoughMemory(needed, usable);
}

MemoryError notEnoughMemory(std::uint64_t needed, std::optional<std::uint64_t> usable)
{
    return MemoryError(
            "Nincs elég memória: " + figuresText(program, needed, usable) + nothingChanged);
}

MemoryError allocationFailed(std::uint64_t needed, std::optional<std::uint64_t> usable)
{
    return MemoryError("Elfogyott a memória: " + figuresText(program, needed, usable)
            + " A G-Code program nem készült el, a már elkészült része felszabadult.");
}

void requireImageMemory(std::uint64_t needed)
{
    const std::optional<std::uint64_t> usable = memoryProbe().figures().usable();
    if (usable && needed > *usable)
        throw notEnoughImageMemory(needed, usable);
}

MemoryError notEnoughImageMemory(std::uint64_t needed, std::optional<std::uint64_t> usable)
{
    return MemoryError(
            "Nincs elég memória: " + figuresText(image, needed, usable) + nothingChanged);
}

MemoryError imageAllocationFailed(std::uint64_t needed, std::optional<std::uint64_t> usable)
{
    return MemoryError(
            "Elfogyott a memória: " + figuresText(image, needed, usable) + nothingChanged);
}

} // namespace core
