/*
 * Keeps a small JSON record per library of the folders that were skipped or left files out, so a
 * later run can tell whether their files have changed. The constructor reads the record once and
 * takes its folders only if it names this library and carries the current reader revision. Writing
 * stores a new record on disk but leaves the loaded one as it was. File lists are sorted by name
 * when built and written in that order, which the binary search in the comparison depends on.
 */
#include "IndexCacheRecord.h"

#include "ScannedAudioFile.h"
#include "platform/drives/FolderIdentity.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContents.h"
#include "platform/text/NameHash.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vellora {

namespace {

// A library of 100,000 tracks with every folder untagged stays well below.
constexpr std::size_t kLargestRecord = std::size_t{64} << 20;

// "a/b/01.flac" gives "01.flac", and a path without a slash is returned whole. The result is a
// view into the argument.
std::string_view nameOf(std::string_view relativePath)
{
    const auto slash = relativePath.rfind('/');
    return slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
}

// folderFrom compares against these same words, so both must change together.
const char* outcomeName(RememberedFolder::Outcome outcome)
{
    return outcome == RememberedFolder::Outcome::skipped ? "skipped" : "leftOut";
}

/// The folder as written, or none when any part of it is not what `remember` writes.
std::optional<RememberedFolder> folderFrom(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    RememberedFolder folder;
    const auto outcome = entry.find("outcome");
    const auto tracks = entry.find("albumTracks");
    const auto files = entry.find("files");
    // The iterators are tested against the end before they are used, so the order of these
    // conditions matters.
    if (outcome == entry.end() || tracks == entry.end() || !tracks->is_number_integer() || files == entry.end()
        || !files->is_array())
        return std::nullopt;
    if (*outcome == "skipped")
        folder.outcome = RememberedFolder::Outcome::skipped;
    else if (*outcome == "leftOut")
        folder.outcome = RememberedFolder::Outcome::leftOut;
    else
        return std::nullopt;
    folder.albumTrackCount = tracks->get<std::int64_t>();
    for (const auto& file : *files) {
        // Each file is an array of name, size and time. One bad file drops the whole folder, since
        // a partial list could not be compared.
        if (!file.is_array() || file.size() != 3 || !file[0].is_string() || !file[1].is_number_integer()
            || !file[2].is_number_integer())
            return std::nullopt;
        folder.files.push_back({file[0].get<std::string>(), file[1].get<std::int64_t>(), file[2].get<std::int64_t>()});
    }
    return folder;
}

} // namespace

RememberedFolder RememberedFolder::of(
    Outcome outcome, std::int64_t albumTrackCount, std::span<const LocalAudioFileCandidate> candidates)
{
    RememberedFolder folder{.outcome = outcome, .albumTrackCount = albumTrackCount, .files = {}};
    folder.files.reserve(candidates.size());
    for (const LocalAudioFileCandidate& candidate : candidates)
        folder.files.push_back({std::string(nameOf(candidate.relativePath)), candidate.fileSize,
            candidate.modificationDate.nanosecondsSinceEpoch()});
    std::ranges::sort(folder.files, {}, &File::name);
    return folder;
}

bool RememberedFolder::matches(std::span<const LocalAudioFileCandidate> candidates) const
{
    // The search below only shows that each candidate is known; the equal count is what reveals a
    // removed file.
    if (candidates.size() != files.size())
        return false;
    return std::ranges::all_of(candidates, [&](const LocalAudioFileCandidate& candidate) {
        const std::string_view name = nameOf(candidate.relativePath);
        // Gives the first name not less than the one sought, which may be a different name or the
        // end, hence both tests that follow.
        const auto found = std::ranges::lower_bound(files, name, {}, &File::name);
        return found != files.end() && found->name == name && found->size == candidate.fileSize
            && found->modifiedNS == candidate.modificationDate.nanosecondsSinceEpoch();
    });
}

IndexCacheRecord::IndexCacheRecord(std::filesystem::path cacheFolder, const std::filesystem::path& libraryFolder)
    : m_library(realPath(libraryFolder.string()).value_or(libraryFolder.lexically_normal().string()))
{
    // The name depends on m_library, which the initializer list has already set.
    m_file = std::move(cacheFolder) / ("library-" + nameHash(m_library) + ".json");
    m_contents = readFileContents(m_file, kLargestRecord);
    if (!m_contents)
        return;
    // Parsing without exceptions turns damaged text into a discarded value, which is not an object
    // and so ends the reading here.
    const auto record = nlohmann::json::parse(*m_contents, nullptr, false);
    // The file name holds only a hash of the path, so the full path is compared too in case two
    // libraries share a hash.
    if (!record.is_object() || record.value("library", nlohmann::json()) != m_library)
        return;
    if (const auto revision = record.find("readerRevision"); revision != record.end() && revision->is_number_integer())
        m_readerRevision = revision->get<int>();
    if (!isFromCurrentReaders())
        return;
    // A damaged entry is left out on its own and the others are kept.
    if (const auto folders = record.find("folders"); folders != record.end() && folders->is_object())
        for (const auto& [path, entry] : folders->items())
            if (auto folder = folderFrom(entry))
                m_folders.emplace(path, std::move(*folder));
}

const RememberedFolder* IndexCacheRecord::folder(std::string_view folder) const
{
    // A null result means nothing is remembered, not that the folder is unchanged. A pointer stays
    // valid as long as this record does.
    const auto found = m_folders.find(folder);
    return found == m_folders.end() ? nullptr : &found->second;
}

void IndexCacheRecord::remember(const RememberedFolders& folders) const noexcept
{
    try {
        // Explicitly an object, so that no folders gives "{}" rather than null.
        nlohmann::json entries = nlohmann::json::object();
        for (const auto& [path, folder] : folders) {
            nlohmann::json files = nlohmann::json::array();
            for (const RememberedFolder::File& file : folder.files)
                files.push_back({file.name, file.size, file.modifiedNS});
            entries[path] = {{"outcome", outcomeName(folder.outcome)}, {"albumTracks", folder.albumTrackCount},
                {"files", std::move(files)}};
        }
        const nlohmann::json record{
            {"library", m_library}, {"readerRevision", currentReaderRevision}, {"folders", std::move(entries)}};
        // A name that is not UTF-8 is written replaced: that folder never matches and is read again.
        const std::string contents = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // Folders and JSON keys are both kept sorted, so equal data gives equal bytes and
        // comparing texts is enough. The final line break is part of the comparison.
        if (contents == m_contents)
            return;
        // The cache folder may not exist before the first write.
        std::filesystem::create_directories(m_file.parent_path());
        writeFileAtomically(m_file, contents, 0600);
    } catch (...) {
        // Without the record the next run reads every album once more; it still succeeds.
    }
}

} // namespace vellora
