#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

struct LocalAudioFileCandidate;

/// A folder whose reading library.json does not show whole: it gave no album (its first file
/// has no release identifier), or an album without some of its files (of another release).
struct RememberedFolder {
    enum class Outcome { skipped, leftOut };

    struct File {
        std::string name;
        std::int64_t size = 0;
        std::int64_t modifiedNS = 0;

        friend bool operator==(const File&, const File&) = default;
    };

    Outcome outcome = Outcome::skipped;
    /// How many of the files the folder's album holds; none when skipped.
    std::int64_t albumTrackCount = 0;
    /// In name order.
    std::vector<File> files;

    /// The folder as `candidates`, its files in path order, show it now.
    static RememberedFolder of(
        Outcome outcome, std::int64_t albumTrackCount, std::span<const LocalAudioFileCandidate> candidates);

    /// Whether the folder's files are still the ones remembered, name, size and time alike.
    bool matches(std::span<const LocalAudioFileCandidate> candidates) const;

    friend bool operator==(const RememberedFolder&, const RememberedFolder&) = default;
};

using RememberedFolders = std::map<std::string, RememberedFolder, std::less<>>;

/// What the index remembers of one library outside library.json, whose format and bytes stay
/// as they are: a small file per library folder in the application's cache folder. A record
/// that is missing, damaged or made for another folder is as good as none; writing one never
/// fails a run, so a library on a read-only drive, or a cache that cannot be written, still works.
class IndexCacheRecord {
public:
    /// Raised whenever what the readers yield for an unchanged file changes: albums that an
    /// older revision wrote are then read again once.
    static constexpr int currentReaderRevision = 2;

    /// The record of `libraryFolder` in `cacheFolder`, read now.
    IndexCacheRecord(std::filesystem::path cacheFolder, const std::filesystem::path& libraryFolder);

    /// Whether library.json was last written by the current readers.
    bool isFromCurrentReaders() const { return m_readerRevision == currentReaderRevision; }

    /// What the current readers made of `folder` when it was last read, if it was skipped or
    /// left files out.
    const RememberedFolder* folder(std::string_view folder) const;

    /// Remembers that the current readers wrote library.json, and what they made of `folders`.
    /// Writes nothing when that is what the record already holds.
    void remember(const RememberedFolders& folders) const noexcept;

private:
    std::filesystem::path m_file;
    std::string m_library;
    std::optional<int> m_readerRevision;
    RememberedFolders m_folders;
    std::optional<std::string> m_contents;
};

} // namespace vellora
