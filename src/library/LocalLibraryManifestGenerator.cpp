#include "LocalLibraryManifestGenerator.h"

#include "IndexCacheRecord.h"
#include "LocalLibraryScanner.h"
#include "ParallelFolderReader.h"
#include "PreviousIndex.h"
#include "platform/Cancelled.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <span>
#include <utility>

namespace vellora {

namespace {

namespace fs = std::filesystem;
using Candidates = std::vector<LocalAudioFileCandidate>;
using FolderCandidates = std::span<const LocalAudioFileCandidate>;

constexpr auto kReadLimit = std::chrono::seconds(45);
constexpr std::int64_t kModificationTolerance = 1'000'000; // one millisecond, in nanoseconds

/// "Artist/Album" for "Artist/Album/01.flac"; "." for a file in the library's root.
std::string_view folderOf(std::string_view relativePath)
{
    const auto slash = relativePath.rfind('/');
    return slash == std::string_view::npos ? "." : relativePath.substr(0, slash);
}

std::string_view lastComponent(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool withinTolerance(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return false; // the two ends of the range are never a millisecond apart
    return difference >= -kModificationTolerance && difference <= kModificationTolerance;
}

/// Whether the album still holds `trackCount` of the folder's files, none of them changed since
/// it was written: all of them, or those of its release where the folder mixes releases. An
/// album that names one file twice cannot be matched file by file and is read again.
bool mayReuse(const EncodedIndexAlbum& album, FolderCandidates candidates, std::size_t trackCount)
{
    if (album.indexVersion != LocalLibraryManifest::currentIndexVersion || album.tracks.size() != trackCount)
        return false;
    std::vector<const LocalAudioFileCandidate*> candidatesByName;
    candidatesByName.reserve(candidates.size());
    for (const auto& candidate : candidates)
        candidatesByName.push_back(&candidate);
    const auto byName = [](const LocalAudioFileCandidate* candidate) { return lastComponent(candidate->relativePath); };
    std::ranges::sort(candidatesByName, {}, byName);
    std::vector<std::string_view> names;
    names.reserve(album.tracks.size());
    for (const auto& track : album.tracks)
        names.push_back(track.filename);
    std::ranges::sort(names);
    if (std::ranges::adjacent_find(names) != names.end())
        return false;
    return std::ranges::all_of(album.tracks, [&](const EncodedIndexTrack& track) {
        const auto found = std::ranges::lower_bound(candidatesByName, track.filename, {}, byName);
        if (found == candidatesByName.end() || byName(*found) != track.filename)
            return false;
        const LocalAudioFileCandidate& candidate = **found;
        return track.fileSize == candidate.fileSize && track.modifiedNS
            && withinTolerance(*track.modifiedNS, candidate.modificationDate.nanosecondsSinceEpoch());
    });
}

LocalLibraryManifestTrack trackOf(const ScannedAudioFile& file)
{
    return LocalLibraryManifestTrack{
        .filename = std::string(lastComponent(file.relativePath)),
        .title = file.title,
        .trackMBID = file.recordingMBID,
        .releaseTrackMBID = file.releaseTrackMBID,
        .codec = file.codec,
        .bitDepth = file.bitDepth,
        .sampleRate = file.sampleRate,
        .bitrate = file.bitrate,
        .channels = file.channelCount,
        .fileSize = file.fileSize,
        .modifiedNS = file.modificationDate.nanosecondsSinceEpoch(),
        .modifiedAt = file.modificationDate.iso8601(),
    };
}

/// The folder's album, decided by its first file; none when that file has no release identifier.
std::optional<LocalLibraryManifestAlbum> albumOf(std::string_view folder, const std::vector<ScannedAudioFile>& files)
{
    if (files.empty() || !files.front().releaseMBID || files.front().releaseMBID->empty())
        return std::nullopt;
    const ScannedAudioFile& first = files.front();
    const std::string& release = *first.releaseMBID;

    const bool isRoot = folder == ".";
    const auto parentSlash = folder.rfind('/');
    const std::string albumFallback = isRoot ? "Music" : std::string(lastComponent(folder));
    const std::string artistFallback
        = isRoot || parentSlash == std::string::npos ? "" : std::string(lastComponent(folder.substr(0, parentSlash)));

    LocalLibraryManifestAlbum album{
        .indexVersion = LocalLibraryManifest::currentIndexVersion,
        .albumName = first.albumTitle.empty() ? albumFallback : first.albumTitle,
        .artistName = first.artist.empty() ? artistFallback : first.artist,
        .albumMBID = release,
        .releaseYear = first.releaseYear,
        .country = first.country,
        .label = first.label,
        .mediaFormat = first.mediaFormat,
        .folderPath = std::string(folder),
    };
    for (const ScannedAudioFile& file : files) {
        // Files of another release stay out of the index; files without one belong here.
        if (!file.releaseMBID || file.releaseMBID->empty()
            || UnicodeText::equalIgnoringCase(*file.releaseMBID, release))
            album.tracks.push_back(trackOf(file));
    }
    return album;
}

/// Whether the new index is the previous file as it stands: every album kept in its place, with
/// the same count. Then nothing needs to be encoded or compared.
bool isPreviousFileAsItStands(
    const std::vector<ManifestEntry>& entries, const PreviousIndex& previous, std::int64_t albumCount)
{
    if (!previous.isFileText() || entries.size() != previous.albums().size())
        return false;
    const std::string count = std::to_string(albumCount);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto* kept = std::get_if<KeptManifestAlbum>(&entries[i]);
        if (!kept || kept->album != &previous.albums()[i] || kept->album->albumCount != count)
            return false;
    }
    return true;
}

/// The candidates of each folder, in folder order, each folder's files in path order. Candidates
/// come sorted by path, which in most libraries already keeps each folder's files together.
std::vector<FolderCandidates> foldersOf(Candidates& candidates)
{
    const auto byFolder = [](const LocalAudioFileCandidate& candidate) { return folderOf(candidate.relativePath); };
    if (!std::ranges::is_sorted(candidates, {}, byFolder))
        std::ranges::stable_sort(candidates, {}, byFolder);
    std::vector<FolderCandidates> folders;
    for (auto begin = candidates.begin(); begin != candidates.end();) {
        const std::string_view folder = byFolder(*begin);
        const auto end = std::ranges::find_if(
            begin + 1, candidates.end(), [&](const auto& candidate) { return byFolder(candidate) != folder; });
        folders.emplace_back(begin, end);
        begin = end;
    }
    return folders;
}

/// The reads of one folder that failed, collected from every reading thread so the folder's
/// other files are still read.
class FailedReads {
public:
    /// `readFile`, with each failure but a stop kept here instead of thrown.
    ParallelFolderReader::FileReader collecting(const ParallelFolderReader::FileReader& readFile)
    {
        return [this, readFile](const LocalAudioFileCandidate& candidate, std::stop_token stop) {
            try {
                return readFile(candidate, stop);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception& error) {
                const std::lock_guard guard(m_lock);
                m_failures.push_back({candidate.relativePath, error.what()});
                return ScannedAudioFile{};
            }
        };
    }

    /// The failures since the last take, in path order.
    std::vector<UnreadableAudioFile> take()
    {
        const std::lock_guard guard(m_lock);
        std::ranges::sort(m_failures, {}, &UnreadableAudioFile::relativePath);
        return std::exchange(m_failures, {});
    }

private:
    std::mutex m_lock;
    std::vector<UnreadableAudioFile> m_failures;
};

std::string indexingLine(std::size_t position, std::size_t count)
{
    return "Indexing album " + std::to_string(position) + " / " + std::to_string(count) + "\xE2\x80\xA6";
}

} // namespace

ScannedAudioFile LocalLibraryManifestGenerator::defaultFileReader(
    const LocalAudioFileCandidate& candidate, const std::stop_token& stop)
{
    return LocalLibraryScanner::readWithTimeout(candidate, kReadLimit, stop);
}

LocalLibraryManifestGenerator::LocalLibraryManifestGenerator(FileReader readFile, fs::path cacheFolder)
    : m_readFile(std::move(readFile))
    , m_cacheFolder(std::move(cacheFolder))
{
}

LocalLibraryManifestGenerationSummary LocalLibraryManifestGenerator::generate(const fs::path& sourceFolder,
    const ProgressHandler& progress, const std::stop_token& stop, UnreadableFiles unreadable) const
{
    progress("Finding audio files\xE2\x80\xA6");
    const fs::path indexPath = sourceFolder / LocalLibraryManifest::fileName;
    // The previous index is read while the folder is listed; neither waits for the other.
    PreviousIndex previous;

    auto reading = std::async(std::launch::async, [&] { previous.read(indexPath); });
    Candidates candidates = LocalLibraryScanner::findAudioFiles(sourceFolder);

    reading.get();
    const IndexCacheRecord cacheRecord(m_cacheFolder, sourceFolder);
    // Albums an older reader wrote may hold what it got wrong: every folder is read again once.
    const bool readersUnchanged = cacheRecord.isFromCurrentReaders();
    const auto previousByFolder = previous.albumsByFolder();

    const auto folders = foldersOf(candidates);

    FailedReads failedReads;
    ParallelFolderReader reader(
        unreadable == UnreadableFiles::leaveOut ? failedReads.collecting(m_readFile) : m_readFile, kParallelReads);
    std::vector<ManifestEntry> albums;
    LocalLibraryManifestGenerationSummary summary;
    const auto albumCount = static_cast<std::int64_t>(folders.size());
    std::size_t position = 0;
    RememberedFolders remembered;
    const auto keep = [&](const EncodedIndexAlbum& album) {
        albums.emplace_back(KeptManifestAlbum{&album, albumCount});
        summary.indexedTrackCount += static_cast<std::int64_t>(album.tracks.size());
    };
    for (const FolderCandidates folderCandidates : folders) {
        const std::string_view folder = folderOf(folderCandidates.front().relativePath);
        if (stop.stop_requested())
            throw Cancelled();
        progress(indexingLine(++position, folders.size()));
        const auto found = previousByFolder.find(folder);
        const EncodedIndexAlbum* previousAlbum = found == previousByFolder.end() ? nullptr : found->second;
        if (readersUnchanged && previousAlbum && mayReuse(*previousAlbum, folderCandidates, folderCandidates.size())) {
            keep(*previousAlbum);
            continue;
        }
        // Skipped stays skipped and left out stays left out while the folder's files are unchanged.
        if (const RememberedFolder* known = cacheRecord.folder(folder); known && known->matches(folderCandidates)) {
            if (known->outcome == RememberedFolder::Outcome::skipped) {
                ++summary.skippedFolderCount;
                remembered.emplace(folder, *known);
                continue;
            }
            if (previousAlbum
                && mayReuse(*previousAlbum, folderCandidates, static_cast<std::size_t>(known->albumTrackCount))) {
                keep(*previousAlbum);
                remembered.emplace(folder, *known);
                continue;
            }
        }
        const std::vector<ScannedAudioFile> files = reader.read(folderCandidates, stop);
        if (auto failures = failedReads.take(); !failures.empty()) {
            if (previousAlbum)
                keep(*previousAlbum);
            for (UnreadableAudioFile& failure : failures) {
                failure.previousEntryKept = previousAlbum != nullptr;
                summary.unreadableFiles.push_back(std::move(failure));
            }
            continue;
        }
        if (auto album = albumOf(folder, files)) {
            album->libraryAlbumCount = albumCount;
            const auto trackCount = static_cast<std::int64_t>(album->tracks.size());
            albums.emplace_back(LocalLibraryManifest::encodeAlbum(*album));
            summary.indexedTrackCount += trackCount;
            if (album->tracks.size() < files.size())
                remembered.emplace(
                    folder, RememberedFolder::of(RememberedFolder::Outcome::leftOut, trackCount, folderCandidates));
        } else {
            ++summary.skippedFolderCount;
            remembered.emplace(folder, RememberedFolder::of(RememberedFolder::Outcome::skipped, 0, folderCandidates));
        }
    }
    if (stop.stop_requested())
        throw Cancelled();

    progress("Writing library.json\xE2\x80\xA6");
    removeStaleTemporaryFiles(indexPath);
    if (isPreviousFileAsItStands(albums, previous, albumCount)) {
        summary.indexWasUpdated = false;
    } else {
        const std::string bytes = LocalLibraryManifest::encodeEntries(albums);
        summary.indexWasUpdated = previous.fileContents() != bytes;
        if (summary.indexWasUpdated)
            writeFileAtomically(indexPath, bytes, 0644);
    }

    cacheRecord.remember(remembered);
    summary.indexedAlbumCount = static_cast<std::int64_t>(albums.size());
    return summary;
}

} // namespace vellora
