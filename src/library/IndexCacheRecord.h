#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellora {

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

    /// Remembers that the current readers wrote library.json.
    void rememberCurrentReaders() const noexcept;

private:
    std::filesystem::path m_file;
    std::string m_library;
    std::optional<int> m_readerRevision;
};

} // namespace vellora
