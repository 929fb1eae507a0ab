/*
 * Mixes the text byte by byte into 64 bits, then prints them padded with zeros.
 */
#include "NameHash.h"

#include <cstdint>
#include <cstdio>

namespace vellora {

std::string nameHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up could sign-extend into the upper bits.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

} // namespace vellora
