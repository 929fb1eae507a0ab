/*
 * Stores the path texts end to end in one string and finds them by linear probing over an array of
 * slots, with a parallel array of flag bytes. The table never grows: the constructor fixes its
 * size and insert refuses what would overfill it.
 */
#include "ExpectedPathTable.h"

#include <bit>
#include <functional>
#include <stdexcept>

namespace vellora {

namespace {

std::uint64_t hashOf(std::string_view path)
{
    return std::hash<std::string_view>{}(path);
}

} // namespace

// A power of two lets slotFor wrap with a mask: 100 expected paths ask for 200 slots and get 256.
ExpectedPathTable::ExpectedPathTable(std::size_t expectedCount)
    // At most half full, so probe runs stay short.
    : m_slots(std::bit_ceil(std::max<std::size_t>(16, expectedCount * 2)))
    , m_flags(m_slots.size(), 0)
{
}

// The loop ends because insert keeps at least half of the slots empty.
std::size_t ExpectedPathTable::slotFor(std::string_view path, std::uint64_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        const Slot& slot = m_slots[index];
        if (slot.length == kEmpty)
            return index;
        if (slot.hash == hash && std::string_view(m_paths).substr(slot.offset, slot.length) == path)
            return index;
    }
}

std::uint8_t& ExpectedPathTable::insert(std::string_view path)
{
    // Offsets and lengths have 32 bits, and the length UINT32_MAX marks an empty slot, so the text
    // must stay below that.
    if ((m_count + 1) * 2 > m_slots.size() || m_paths.size() + path.size() >= UINT32_MAX)
        throw std::length_error("more paths than the table was made for");
    const std::uint64_t hash = hashOf(path);
    const std::size_t index = slotFor(path, hash);
    Slot& slot = m_slots[index];
    if (slot.length == kEmpty) {
        slot = {hash, static_cast<std::uint32_t>(m_paths.size()), static_cast<std::uint32_t>(path.size())};
        m_paths.append(path);
        ++m_count;
    }
    // The flags are never resized, so this reference stays valid through later insertions.
    return m_flags[index];
}

std::uint8_t* ExpectedPathTable::find(std::string_view path)
{
    const std::size_t index = slotFor(path, hashOf(path));
    return m_slots[index].length == kEmpty ? nullptr : &m_flags[index];
}

} // namespace vellora
