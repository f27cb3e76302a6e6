#pragma once

#include "core/memory_budget.h"

#include <cstdint>
#include <optional>

namespace testing_support {

// Memory figures as a test sets them, in use while the object lives.
class FakeMemory final : public core::MemoryProbe
{
public:
    explicit FakeMemory(std::optional<std::uint64_t> available) : m_scope(*this)
    {
        set.available = available;
    }

    // From MemoryProbe
    core::MemoryFigures figures() const noexcept override { return set; }

    core::MemoryFigures set;

private:
    core::ScopedMemoryProbe m_scope;
};

} // namespace testing_support
