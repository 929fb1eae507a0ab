#pragma once

#include "LocalLibraryManifest.h"
#include "LocalLibraryManifestGenerationSummary.h"
#include "ScannedAudioFile.h"
#include "platform/desktop/UserDirectories.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace vellora {

/// Builds library.json for a library folder: one album per folder whose first track carries a
/// MusicBrainz release identifier, reusing the previous entry of every folder whose files have
/// not changed (when the current readers wrote it), and writing the file only when its bytes
/// change. Folders it skipped, or took only some files of, are remembered in the cache folder
/// and not read again while their files stay the same. Blocking; a failed or stopped run
/// writes nothing.
class LocalLibraryManifestGenerator {
public:
    using FileReader = std::function<ScannedAudioFile(const LocalAudioFileCandidate&, std::stop_token)>;
    using ProgressHandler = std::function<void(const std::string& line)>;

    /// What a file that neither reader can read does to the run.
    enum class UnreadableFiles {
        /// The run fails with the file's error.
        failTheRun,
        /// The run goes on: the file's album keeps its previous entry, or is left out when it has
        /// none, and the summary names the file.
        leaveOut,
    };

    /// At most this many files of one folder are read at once.
    static constexpr std::size_t kParallelReads = 4;

    /// The scanner's read with its 45-second limit.
    static ScannedAudioFile defaultFileReader(const LocalAudioFileCandidate& candidate, const std::stop_token& stop);

    /// `cacheFolder` keeps what the runs remember of each library beside its library.json.
    explicit LocalLibraryManifestGenerator(
        FileReader readFile = defaultFileReader, std::filesystem::path cacheFolder = applicationCacheDirectory());

    /// Reports "Finding audio files…", "Indexing album i / n…" before each folder and "Writing
    /// library.json…" on the calling thread. Throws the first read's error (unless `unreadable`
    /// leaves such files out) or the folder listing's, Cancelled when `stop` is requested,
    /// or std::system_error when the file cannot be written (the previous file then stays as
    /// it was).
    LocalLibraryManifestGenerationSummary generate(const std::filesystem::path& sourceFolder,
        const ProgressHandler& progress, const std::stop_token& stop = {},
        UnreadableFiles unreadable = UnreadableFiles::failTheRun) const;

private:
    FileReader m_readFile;
    std::filesystem::path m_cacheFolder;
};

} // namespace vellora
