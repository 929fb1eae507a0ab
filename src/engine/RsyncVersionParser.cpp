#include "RsyncVersionParser.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace vellora::RsyncVersionParser {

namespace {

/// Every line end that Unicode knows, in UTF-8; the pair CR LF counts as one.
constexpr std::array<std::string_view, 8> kLineEnds{
    "\r\n",
    "\n",
    "\v",
    "\f",
    "\r",
    "\xC2\x85",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
};

std::vector<std::string_view> nonEmptyLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto end = std::ranges::find_if(
            kLineEnds, [&](std::string_view lineEnd) { return text.substr(position).starts_with(lineEnd); });
        if (end == kLineEnds.end()) {
            ++position;
            continue;
        }
        if (position > lineStart)
            lines.push_back(text.substr(lineStart, position - lineStart));
        position += end->size();
        lineStart = position;
    }
    if (lineStart < text.size())
        lines.push_back(text.substr(lineStart));
    return lines;
}

std::string lowercased(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(
        result, result.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

/// Whether the "Capabilities:" section lists exactly "iconv" among its comma-separated names.
bool listsIconv(const std::vector<std::string_view>& lines)
{
    auto line = std::ranges::find_if(
        lines, [](std::string_view candidate) { return trimmedBlanks(candidate) == "Capabilities:"; });
    if (line == lines.end())
        return false;
    for (++line; line != lines.end(); ++line) {
        const auto entry = trimmedBlanks(*line);
        if (entry.ends_with(':') && entry.find(',') == std::string_view::npos)
            return false; // the next section's heading
        for (std::size_t start = 0; start <= entry.size();) {
            const auto comma = std::min(entry.find(',', start), entry.size());
            if (lowercased(trimmedBlanks(entry.substr(start, comma - start))) == "iconv")
                return true;
            start = comma + 1;
        }
    }
    return false;
}

/// Lines longer than this are no version line; they are passed over unread, so a server that
/// prints megabytes cannot make the search slow.
constexpr std::size_t kLongestLine = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Reads "rsync", blanks, "version", blanks and three dot-separated numbers at `position`,
/// advancing past what it read; the numbers' text, or none when the shape differs.
std::optional<std::array<std::string_view, 3>> versionAt(std::string_view line, std::size_t position)
{
    const auto word = [&](std::string_view expected) {
        if (line.substr(position, expected.size()) != expected)
            return false;
        position += expected.size();
        return true;
    };
    const auto blanks = [&] {
        const std::size_t start = position;
        while (position < line.size() && isBlank(line[position]))
            ++position;
        return position > start;
    };
    const auto number = [&]() -> std::optional<std::string_view> {
        const std::size_t start = position;
        while (position < line.size() && isDigit(line[position]))
            ++position;
        return position > start ? std::optional(line.substr(start, position - start)) : std::nullopt;
    };
    if (!word("rsync") || !blanks() || !word("version") || !blanks())
        return std::nullopt;
    std::array<std::string_view, 3> numbers;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        if (index > 0 && !word("."))
            return std::nullopt;
        const auto digits = number();
        if (!digits)
            return std::nullopt;
        numbers[index] = *digits;
    }
    return numbers;
}

/// The first "rsync version X.Y.Z" in the line, as a search for it anywhere in the line finds it.
std::optional<std::array<std::string_view, 3>> findVersion(std::string_view line)
{
    for (auto start = line.find("rsync"); start != std::string_view::npos; start = line.find("rsync", start + 1)) {
        if (auto numbers = versionAt(line, start))
            return numbers;
    }
    return std::nullopt;
}

std::optional<std::int64_t> decimal(std::string_view digits)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

// No regular expression: the standard library's recurses once per character it matches, so a
// hostile server's long line could overflow the stack.
std::optional<RsyncVersionInfo> parse(std::string_view output)
{
    const auto lines = nonEmptyLines(output);
    for (std::string_view line : lines) {
        if (line.size() > kLongestLine)
            continue;
        const auto numbers = findVersion(line);
        if (!numbers)
            continue;
        const auto major = decimal((*numbers)[0]);
        const auto minor = decimal((*numbers)[1]);
        const auto patch = decimal((*numbers)[2]);
        if (!major || !minor || !patch)
            return std::nullopt;
        return RsyncVersionInfo{
            .version = {.major = *major, .minor = *minor, .patch = *patch},
            .displayLine = std::string(line),
            .supportsIconv = listsIconv(lines),
        };
    }
    return std::nullopt;
}

} // namespace vellora::RsyncVersionParser
