#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellora {

/// A 128-bit universally unique identifier.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

    /// Reads the canonical 36-character form (8-4-4-4-12 hexadecimal digits, either case).
    static std::optional<Uuid> fromString(std::string_view text);

    /// A fresh random (version 4) identifier.
    static Uuid generate();

    /// The canonical form with upper-case hexadecimal digits.
    std::string toString() const;

    const Bytes& bytes() const { return m_bytes; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes m_bytes{};
};

} // namespace vellora
