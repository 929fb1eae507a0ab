/*
 * Builds itemized output without running rsync, so benchmarks can feed the engine any number of
 * lines. A line's content depends only on its index, so two calls with the same count describe the
 * same entries, with or without byte counts. joinedLines then turns such a list into one text, its
 * last line ended like the others.
 */
#pragma once

#include <string>
#include <vector>

namespace vellora::bench {

/// Itemized lines as rsync prints them for a large library: mostly new and changed tracks in
/// Artist/Album folders, some new folders and deletions. `withByteCount` adds "|%b".
inline std::vector<std::string> itemizedLines(std::size_t count, bool withByteCount)
{
    static const char* const kCodes[] = {">f+++++++++", ">f+++++++++", ">f+++++++++", ">f.st......", "*deleting  "};
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t artist = i / 120;
        const std::size_t album = (i / 12) % 10;
        const std::size_t track = i % 12 + 1;
        std::string line;
        // One album in five gets no folder line: indexes 0 and 12 open their albums with one, but
        // 24 % 5 is 4, so Album 2 starts with a deletion of its track 01.
        if (track == 1 && i % 5 != 4) {
            line.append("cd+++++++++|Artist ").append(std::to_string(artist));
            line.append("/Album ").append(std::to_string(album)).append("/");
        } else {
            line.append(kCodes[i % 5]).append("|Artist ").append(std::to_string(artist));
            line.append("/Album ").append(std::to_string(album)).append(track < 10 ? "/0" : "/");
            line.append(std::to_string(track)).append(" A Track Title of Usual Length.flac");
        }
        if (withByteCount)
            line.append("|").append(std::to_string(20'000'000 + i));
        lines.push_back(std::move(line));
    }
    return lines;
}

inline std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text.append(line).push_back('\n');
    return text;
}

} // namespace vellora::bench
