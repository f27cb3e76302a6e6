#pragma once

#include "errors.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// A command that would not fit in the memory this process may use, or whose allocation failed
// anyway; the message gives what it needs and what there is.
struct MemoryError : Error
{
    using Error::Error;
};

// What the system lets this process allocate from now on, each figure in bytes, where the
// system says: the memory the system has available, the room left under the control group's
// limit, and the address space left under the process's limit.
struct MemoryFigures
{
    std::optional<std::uint64_t> available;
    std::optional<std::uint64_t> groupRoom;
    std::optional<std::uint64_t> addressRoom;

    // The smallest of them; nothing when the system gives none.
    std::optional<std::uint64_t> usable() const;
};

// Where the figures come from. Reading them allocates nothing, so it works even when memory
// has just run out.
class MemoryProbe
{
public:
    virtual ~MemoryProbe() = default;
    virtual MemoryFigures figures() const noexcept = 0;
};

// The probe in use: the system's, unless a ScopedMemoryProbe stands in for it.
const MemoryProbe &memoryProbe();

// Makes probe the one in use while it lives (for tests).
class ScopedMemoryProbe
{
public:
    explicit ScopedMemoryProbe(const MemoryProbe &probe);
    ~ScopedMemoryProbe();
    ScopedMemoryProbe(const ScopedMemoryProbe &) = delete;
    ScopedMemoryProbe &operator=(const ScopedMemoryProbe &) = delete;

private:
    const MemoryProbe *m_previous;
};

// The figures as the system reports them, from the texts of its files.
// "MemAvailable:" of /proc/meminfo, and "VmSize:" of /proc/self/status, in bytes.
std::optional<std::uint64_t> meminfoBytes(std::string_view text, std::string_view key);
// A control group's limit file ("max" or a number) and usage file: the room left.
std::optional<std::uint64_t> groupRoom(std::string_view limit, std::string_view usage);

// Stops with a MemoryError when needed bytes do not fit in what the probe in use says this
// process may use, with the bytes that the command frees before it allocates (freedFirst)
// counted as usable; does nothing when the probe says nothing.
void requireMemory(std::uint64_t needed, std::uint64_t freedFirst = 0);

// The MemoryError that requireMemory raises, for needed bytes that do not fit in usable: also
// for a command that a batch does not start, since its need is larger than the batch's memory.
MemoryError notEnoughMemory(std::uint64_t needed, std::optional<std::uint64_t> usable);

// The MemoryError for an allocation that failed although the estimate fitted, with the
// figures as they stand now. Call it after the partial result has been freed, with the figure
// read before (usable), since freeing changes it.
MemoryError allocationFailed(std::uint64_t needed, std::optional<std::uint64_t> usable);

// The same three for loading an image, whose box names the image and not the program: needed is
// what the load holds at once (the file's bytes, the decoder's own image, the bitmap). A load
// that stops for memory changes nothing, whichever of them it is.
void requireImageMemory(std::uint64_t needed);
MemoryError notEnoughImageMemory(std::uint64_t needed, std::optional<std::uint64_t> usable);
// Here usable is read once what the load had allocated is freed again: the room a load of the
// image would start from.
MemoryError imageAllocationFailed(std::uint64_t needed, std::optional<std::uint64_t> usable);

} // namespace core
