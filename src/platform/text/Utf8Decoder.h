#pragma once

#include <string>
#include <string_view>

namespace vellora {

/// Turns pieces of a byte stream into valid UTF-8, replacing every invalid sequence with
/// U+FFFD. A sequence cut at the end of one piece is held back and completed by the next, so a
/// file name never breaks where a pipe read happened to end.
class Utf8Decoder {
public:
    std::string decode(std::string_view bytes);

    /// What is still held back, replaced; call once the stream has ended.
    std::string finish();

private:
    std::string m_heldBack;
};

} // namespace vellora
