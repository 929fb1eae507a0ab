/*
 * Carries a cut-off sequence from one call to the next, so pieces must arrive in stream order.
 * decode() puts the held bytes in front of the new piece and holds back a truncated tail; finish()
 * empties that store, which leaves the decoder ready for another stream.
 */
#include "Utf8Decoder.h"

#include "UnicodeText.h"

namespace vellora {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string Utf8Decoder::decode(std::string_view bytes)
{
    std::string input;
    if (!m_heldBack.empty()) {
        input = m_heldBack + std::string(bytes);
        m_heldBack.clear();
        // The view now points into `input`, which is declared outside this block to live through
        // the loop.
        bytes = input;
    }
    std::string output;
    output.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        // Runs of ASCII are copied as they are.
        std::size_t run = position;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80)
            ++run;
        output.append(bytes.substr(position, run - position));
        position = run;
        if (position == bytes.size())
            break;
        const auto [length, truncated] = UnicodeText::sequenceAt(bytes, position);
        if (truncated) {
            // After E2 82 these two bytes wait here; a next piece starting with AC completes "€".
            m_heldBack.assign(bytes.substr(position));
            break;
        }
        if (length == 0) {
            output.append(kReplacement);
            // Skips a single byte, so E2 41 gives U+FFFD and then "A".
            ++position;
        } else {
            output.append(bytes.substr(position, length));
            position += length;
        }
    }
    return output;
}

std::string Utf8Decoder::finish()
{
    const bool hadHeldBack = !m_heldBack.empty();
    m_heldBack.clear();
    return hadHeldBack ? std::string(kReplacement) : std::string();
}

} // namespace vellora
