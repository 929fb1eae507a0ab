#pragma once

#include "RealAudio.h"
#include "TemporaryFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellora::testing {

/// A small real library: two identified albums (three tracks), a folder without identifiers and
/// a text file. Returns the folder path with its trailing "/".
inline std::string makeLibrary(const std::filesystem::path& root)
{
    const auto track = [&](const std::string& relative, std::vector<std::string> tags) {
        std::filesystem::create_directories((root / relative).parent_path());
        makeAudio(
            root / relative, {"-ac", "1", "-ar", "8000", "-c:a", "flac"}, tags, "sine=frequency=440:duration=0.1");
    };
    track("Artist/Album A/01 First.flac", {"TITLE=First", "ALBUM=Album A", "MUSICBRAINZ_ALBUMID=release-a"});
    track("Artist/Album A/02 Second.flac", {"TITLE=Second", "ALBUM=Album A", "MUSICBRAINZ_ALBUMID=release-a"});
    track("Artist/Album B/01 Only.flac", {"TITLE=Only", "ALBUM=Album B", "MUSICBRAINZ_ALBUMID=release-b"});
    track("Unknown/01 Mystery.flac", {"TITLE=Mystery"});
    writeFile(root / "Artist/notes.txt", "liner notes");
    return root.string() + "/";
}

/// What a mirror of the library carries: every file but the top-level library.json, list of
/// stored names and kept versions.
struct MirroredFiles {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
};

inline MirroredFiles mirroredFilesOf(const std::filesystem::path& root)
{
    MirroredFiles files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (const auto relative = entry.path().lexically_relative(root); entry.is_regular_file()
            && relative != "library.json" && relative != ".vellora-sync-names.json"
            && *relative.begin() != ".vellora-versions") {
            ++files.count;
            files.bytes += static_cast<std::int64_t>(entry.file_size());
        }
    return files;
}

} // namespace vellora::testing
