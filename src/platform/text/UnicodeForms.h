#pragma once

#include <string>
#include <string_view>

namespace vellora::UnicodeForms {

// Unicode's normalisation and case folding of UTF-8 text (libunistring), independent of the
// user's locale. Text that is not valid UTF-8 comes back as it was.

/// Canonical composition (NFC): "e" and U+0301 become "é".
std::string composed(std::string_view text);

/// Full case folding of the composed text: equal for names that differ only in letter case or
/// in Unicode form.
std::string foldedComposed(std::string_view text);

/// How many UTF-16 units the text takes, as FAT, exFAT and NTFS count a name's length.
std::size_t utf16Length(std::string_view text);

} // namespace vellora::UnicodeForms
