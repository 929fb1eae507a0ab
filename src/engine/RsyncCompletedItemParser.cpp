/*
 * Splits one finished-item line of rsync into its path and the text to display.
 */
#include "RsyncCompletedItemParser.h"

#include <algorithm>

namespace vellora::RsyncCompletedItemParser {

std::optional<RsyncCompletedItemRecord> parse(std::string_view line)
{
    // The outermost bars count: ">f+++++++++|a|b.txt|120" gives the path "a|b.txt" and the display
    // line ">f+++++++++|a|b.txt". With a single bar both searches meet and the line is refused.
    const auto first = line.find('|');
    const auto last = line.rfind('|');
    if (first == std::string_view::npos || first == last)
        return std::nullopt;
    const auto byteCount = line.substr(last + 1);
    if (byteCount.empty() || !std::ranges::all_of(byteCount, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto path = line.substr(first + 1, last - first - 1);
    if (path.empty())
        return std::nullopt;
    return RsyncCompletedItemRecord{std::string(path), std::string(line.substr(0, last))};
}

} // namespace vellora::RsyncCompletedItemParser
