#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// A set of paths, each with a small byte of flags, built once and then only looked up. The
/// paths live in one block and the table is open-addressed, so a look-up among a million paths
/// touches two or three cache lines instead of chasing list nodes and string buffers.
class ExpectedPathTable {
public:
    explicit ExpectedPathTable(std::size_t expectedCount);

    /// The flags of `path`, added with no flags set when it is new.
    std::uint8_t& insert(std::string_view path);

    /// The flags of `path`, or null when it is not in the table.
    std::uint8_t* find(std::string_view path);

    /// Calls `visit` with the flags of every path.
    template <typename Visit> void forEach(Visit visit)
    {
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].length != kEmpty)
                visit(m_flags[i]);
        }
    }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = kEmpty;
    };

    /// The slot holding `path`, or the empty slot where it would go.
    std::size_t slotFor(std::string_view path, std::uint64_t hash) const;

    std::vector<Slot> m_slots;
    std::vector<std::uint8_t> m_flags;
    std::string m_paths;
    std::size_t m_count = 0;
};

} // namespace vellora
