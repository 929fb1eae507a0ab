#include "RsyncVersionParser.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <regex>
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

std::optional<std::int64_t> decimal(const std::string& digits)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RsyncVersionInfo> parse(std::string_view output)
{
    static const std::regex kVersionPattern(R"(rsync\s+version\s+(\d+)\.(\d+)\.(\d+))");
    const auto lines = nonEmptyLines(output);
    for (std::string_view line : lines) {
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_search(line.begin(), line.end(), match, kVersionPattern))
            continue;
        const auto major = decimal(match[1].str());
        const auto minor = decimal(match[2].str());
        const auto patch = decimal(match[3].str());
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
