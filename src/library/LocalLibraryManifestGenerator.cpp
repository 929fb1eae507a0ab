#include "LocalLibraryManifestGenerator.h"

#include "IndexCancelled.h"
#include "LocalLibraryScanner.h"
#include "ParallelFolderReader.h"
#include "platform/AtomicFile.h"
#include "platform/MappedFile.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <future>
#include <map>

namespace vellora {

namespace {

namespace fs = std::filesystem;
using Candidates = std::vector<LocalAudioFileCandidate>;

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

/// The previous albums by folder. A folder listed twice keeps its first entry; the run never
/// fails on a damaged previous index, it only reads more.
std::map<std::string, LocalLibraryManifestAlbum> previousAlbums(const fs::path& indexPath)
{
    std::map<std::string, LocalLibraryManifestAlbum> byFolder;
    const auto file = MappedFile::open(indexPath);
    auto albums = file ? LocalLibraryManifest::decode(file->contents()) : std::nullopt;
    if (albums) {
        for (auto& album : *albums)
            byFolder.emplace(album.folderPath, std::move(album));
    }
    return byFolder;
}

bool withinTolerance(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return false; // the two ends of the range are never a millisecond apart
    return difference >= -kModificationTolerance && difference <= kModificationTolerance;
}

/// Whether none of the folder's files changed since the album was written. An album that names
/// one file twice cannot be matched file by file and is read again.
bool mayReuse(const LocalLibraryManifestAlbum& album, const Candidates& candidates)
{
    if (album.indexVersion != LocalLibraryManifest::currentIndexVersion || album.tracks.size() != candidates.size())
        return false;
    std::vector<const LocalLibraryManifestTrack*> tracksByName;
    tracksByName.reserve(album.tracks.size());
    for (const auto& track : album.tracks)
        tracksByName.push_back(&track);
    const auto byName = [](const LocalLibraryManifestTrack* track) -> std::string_view { return track->filename; };
    std::ranges::sort(tracksByName, {}, byName);
    if (std::ranges::adjacent_find(tracksByName, {}, byName) != tracksByName.end())
        return false;
    return std::ranges::all_of(candidates, [&](const LocalAudioFileCandidate& candidate) {
        const std::string_view name = lastComponent(candidate.relativePath);
        const auto found = std::ranges::lower_bound(tracksByName, name, {}, byName);
        if (found == tracksByName.end() || (*found)->filename != name)
            return false;
        const LocalLibraryManifestTrack& track = **found;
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
std::optional<LocalLibraryManifestAlbum> albumOf(const std::string& folder, const std::vector<ScannedAudioFile>& files)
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
        .folderPath = folder,
    };
    for (const ScannedAudioFile& file : files) {
        // Files of another release stay out of the index; files without one belong here.
        if (!file.releaseMBID || file.releaseMBID->empty()
            || UnicodeText::equalIgnoringCase(*file.releaseMBID, release))
            album.tracks.push_back(trackOf(file));
    }
    return album;
}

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

LocalLibraryManifestGenerator::LocalLibraryManifestGenerator(FileReader readFile)
    : m_readFile(std::move(readFile))
{
}

LocalLibraryManifestGenerationSummary LocalLibraryManifestGenerator::generate(
    const fs::path& sourceFolder, const ProgressHandler& progress, const std::stop_token& stop) const
{
    progress("Finding audio files\xE2\x80\xA6");
    const fs::path indexPath = sourceFolder / LocalLibraryManifest::fileName;
    // The previous index is decoded while the folder is listed; neither waits for the other.
    auto previousIndex = std::async(std::launch::async, [&] { return previousAlbums(indexPath); });
    Candidates candidates = LocalLibraryScanner::findAudioFiles(sourceFolder);
    auto previous = previousIndex.get();

    // Candidates come sorted by path, so each folder's files stay in path order.
    std::map<std::string, Candidates, std::less<>> folders;
    for (auto& candidate : candidates) {
        const std::string_view folder = folderOf(candidate.relativePath);
        auto found = folders.find(folder);
        if (found == folders.end())
            found = folders.emplace(std::string(folder), Candidates()).first;
        found->second.push_back(std::move(candidate));
    }

    ParallelFolderReader reader(m_readFile, kParallelReads);
    std::vector<LocalLibraryManifestAlbum> albums;
    LocalLibraryManifestGenerationSummary summary;
    std::size_t position = 0;
    for (const auto& [folder, folderCandidates] : folders) {
        if (stop.stop_requested())
            throw IndexCancelled();
        progress(indexingLine(++position, folders.size()));
        if (const auto found = previous.find(folder);
            found != previous.end() && mayReuse(found->second, folderCandidates)) {
            albums.push_back(std::move(found->second));
            continue;
        }
        if (auto album = albumOf(folder, reader.read(folderCandidates, stop)))
            albums.push_back(std::move(*album));
        else
            ++summary.skippedFolderCount;
    }
    for (auto& album : albums)
        album.libraryAlbumCount = static_cast<std::int64_t>(folders.size());
    if (stop.stop_requested())
        throw IndexCancelled();

    progress("Writing library.json\xE2\x80\xA6");
    removeStaleTemporaryFiles(indexPath);
    const std::string bytes = LocalLibraryManifest::encode(albums);
    const auto existing = MappedFile::open(indexPath);
    summary.indexWasUpdated = !existing || existing->contents() != bytes;
    if (summary.indexWasUpdated)
        writeFileAtomically(indexPath, bytes, 0644);

    summary.indexedAlbumCount = static_cast<std::int64_t>(albums.size());
    for (const auto& album : albums)
        summary.indexedTrackCount += static_cast<std::int64_t>(album.tracks.size());
    return summary;
}

} // namespace vellora
