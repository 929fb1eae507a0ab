/*
 * Picks the byte total, and a message run onto the same line, out of rsync's progress output. Both
 * functions take words off the front of a string_view and copy nothing, so a returned message
 * points into the caller's line and lives no longer than it. transferredBytes decides what counts
 * as a progress line, and messageAfterFigures asks it before skipping the figures.
 */
#include "RsyncTransferProgress.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace vellora::RsyncTransferProgress {

namespace {

/// The next blank-separated word of `line`, taken off its front.
std::string_view nextWord(std::string_view& line)
{
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = std::min(line.find(' '), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

bool isDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::optional<std::string_view> messageAfterFigures(std::string_view line)
{
    if (!transferredBytes(line))
        return std::nullopt;
    // The bytes, the share and the rate, then the time, which a message may follow at once.
    for (int word = 0; word < 3; ++word)
        nextWord(line);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    // Stops at the first character that is neither digit nor colon, so "0:00:00rsync: x" leaves
    // "rsync: x".
    line.remove_prefix(std::min(line.find_first_not_of("0123456789:"), line.size()));
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.starts_with("(xfr#")) {
        // Without a closing parenthesis npos + 1 wraps to 0, so nothing is cut and the text counts
        // as the message.
        line.remove_prefix(std::min(line.find(')') + 1, line.size()));
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    }
    return line.empty() ? std::nullopt : std::optional(line);
}

std::optional<std::int64_t> transferredBytes(std::string_view line)
{
    const std::string_view bytes = nextWord(line);
    const std::string_view percent = nextWord(line);
    const std::string_view rate = nextWord(line);
    // The '%' test comes before the substr, whose size() - 1 needs a non-empty word.
    if (bytes.empty() || !std::isdigit(static_cast<unsigned char>(bytes.front())) || !percent.ends_with('%')
        || !isDigits(percent.substr(0, percent.size() - 1)) || !rate.ends_with("/s"))
        return std::nullopt;
    std::int64_t total = 0;
    for (const char c : bytes) {
        if (c == ',')
            continue;
        // Keeps total * 10 + 9 within INT64_MAX; a longer number yields none instead of
        // overflowing.
        if (c < '0' || c > '9' || total > (INT64_MAX - 9) / 10)
            return std::nullopt;
        total = total * 10 + (c - '0');
    }
    return total;
}

} // namespace vellora::RsyncTransferProgress
