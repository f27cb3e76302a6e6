#pragma once

#include "core/bitmap.h"

#include <array>
#include <cstdint>

namespace bmptrace {

// Up to 256 colours, each with the place (0 to 255) it was first met at, found again in a few
// steps whatever the order they come in: the colours of a drawing, met millions of times.
// Holds everything in itself, so that meeting a colour never allocates.
class ColourPalette
{
public:
    static constexpr int capacity = 256;

    // The colour's place, given it one if it is new; -1 when it is new and all places are taken.
    int place(core::Colour colour)
    {
        if (colour == m_lastColour && m_lastPlace >= 0)
            return m_lastPlace;
        std::uint32_t slot = (colour * 0x9E3779B1u) >> (32 - slotBits);
        while (m_slots[slot].place >= 0 && m_slots[slot].colour != colour)
            slot = (slot + 1) & (slotCount - 1);
        Slot &found = m_slots[slot];
        if (found.place < 0) {
            if (m_size == capacity)
                return -1;
            found = { colour, static_cast<std::int16_t>(m_size) };
            m_colours[static_cast<std::size_t>(m_size)] = colour;
            ++m_size;
        }
        m_lastColour = colour;
        m_lastPlace = found.place;
        return found.place;
    }

    core::Colour colour(int place) const { return m_colours[static_cast<std::size_t>(place)]; }
    int size() const { return m_size; }

private:
    // Four times the capacity: at most a quarter full, so a search ends in a step or two.
    static constexpr int slotBits = 10;
    static constexpr std::uint32_t slotCount = std::uint32_t(1) << slotBits;
    struct Slot
    {
        core::Colour colour = 0;
        std::int16_t place = -1;
    };
    std::array<Slot, slotCount> m_slots{};
    std::array<core::Colour, capacity> m_colours{};
    int m_size = 0;
    core::Colour m_lastColour = 0;
    int m_lastPlace = -1;
};

} // namespace bmptrace
