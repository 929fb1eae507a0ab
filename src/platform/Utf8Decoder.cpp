#include "Utf8Decoder.h"

namespace vellora {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/// The length of the sequence a lead byte starts, or 0 when it starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

/// Rejects overlong forms, surrogates and code points past U+10FFFF, which the lead byte
/// alone cannot tell.
bool isValidSecondByte(unsigned char lead, unsigned char second)
{
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return isContinuation(second);
    }
}

/// How many bytes from `position` form a valid sequence (0 when invalid), or how many are
/// available of a valid beginning when the text ends inside it (reported through `cut`).
std::size_t validSequence(std::string_view text, std::size_t position, bool& cut)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    const std::size_t length = sequenceLength(lead);
    cut = false;
    if (length <= 1)
        return length;
    for (std::size_t i = 1; i < length; ++i) {
        if (position + i == text.size()) {
            cut = true;
            return i;
        }
        const auto byte = static_cast<unsigned char>(text[position + i]);
        if (i == 1 ? !isValidSecondByte(lead, byte) : !isContinuation(byte))
            return 0;
    }
    return length;
}

} // namespace

std::string Utf8Decoder::decode(std::string_view bytes)
{
    std::string input;
    if (!m_heldBack.empty()) {
        input = m_heldBack + std::string(bytes);
        m_heldBack.clear();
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
        bool cut = false;
        const std::size_t length = validSequence(bytes, position, cut);
        if (cut) {
            m_heldBack.assign(bytes.substr(position));
            break;
        }
        if (length == 0) {
            output.append(kReplacement);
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
