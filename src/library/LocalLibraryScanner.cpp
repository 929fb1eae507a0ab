#include "LocalLibraryScanner.h"

#include "FastAudioMetadataReader.h"
#include "FileExtension.h"
#include "MusicLibraryIndexError.h"
#include "TagFields.h"
#include "platform/Cancelled.h"
#include "platform/SystemCall.h"
#include "platform/text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vellora::LocalLibraryScanner {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kSupportedExtensions{"aac", "flac", "m4a"};

/// Compared without a Unicode case mapping: every supported extension is short ASCII.
bool isSupported(std::string_view name)
{
    // For "song.M4A" the dot is at 4 and three characters follow, so the name goes on to the
    // comparison. A name without a dot, with its only dot in front, or with more than four
    // characters after the last dot is turned away before a string is built.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 > 4)
        return false;
    std::string extension(name.substr(dot + 1));
    // Only A to Z are changed; bytes of other characters stay as they are and so match no
    // extension.
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return std::ranges::find(kSupportedExtensions, extension) != kSupportedExtensions.end();
}

std::optional<std::string> firstTagValue(const ParsedMetadata& metadata, const std::vector<std::string_view>& keys)
{
    for (const auto key : keys) {
        const auto found = metadata.tags.find(key); // given in lower case, as the tags are kept
        if (found != metadata.tags.end() && !found->second.empty() && !found->second.front().empty())
            return found->second.front();
    }
    return std::nullopt;
}

// Decodes all of the text or none of it: one malformed escape, or a result that does not decode as
// text, gives back the input unchanged. "%C2%A9nam" becomes "©nam", while "100%" stays "100%".
std::string percentDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Two characters must follow the percent sign; in "100%" it is at 3, and 3 + 2 is past the
        // size of 4. The casts are needed because isxdigit is undefined for negative char values.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return text; // not percent-encoded after all
        // Cannot throw, since both characters were just found to be hexadecimal digits.
        decoded.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
        i += 2;
    }
    return UnicodeText::decode(decoded) ? decoded : text;
}

/// Percent-decoded, lower-cased, and stripped of everything but letters, marks and digits:
/// itsk/%A9nam becomes itsknam.
std::string normalisedKey(const std::string& key)
{
    std::u32string kept;
    // Percent-decoding has to come first: the filter below drops the percent sign but would keep
    // the hexadecimal digits after it as part of the key.
    for (const char32_t c : UnicodeText::lowercased(UnicodeText::decodeLeniently(percentDecoded(key)))) {
        if (UnicodeText::isAlphanumeric(c))
            kept.push_back(c);
    }
    return UnicodeText::encode(kept);
}

using MetadataDictionary = std::map<std::string, std::string>;

std::optional<std::string> suffixMatch(const MetadataDictionary& dictionary, const std::string& suffix)
{
    for (const auto& [key, value] : dictionary) {
        if (key.ends_with(suffix))
            return value;
    }
    return std::nullopt;
}

/// A key that ends with the name but not with "release" and the name.
std::optional<std::string> nameMatch(const MetadataDictionary& dictionary, const std::string& name)
{
    // A key that is turned down does not end the search; the first acceptable key in sorted order
    // gives the value.
    for (const auto& [key, value] : dictionary) {
        if (key.ends_with(name) && !key.ends_with("release" + name))
            return value;
    }
    return std::nullopt;
}

// Keeps the nanoseconds beside the seconds, so that two changes within one second can still be
// told apart.
FileTime modificationTimeOf(const struct stat& status)
{
    return FileTime{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

/// Lists one folder, opened below the library's descriptor, adding its audio files to
/// `candidates` and its subfolders to `pending`. Entries are examined relative to their folder's
/// descriptor, sparing the kernel a walk along the whole path for each of tens of thousands of
/// files. Folders that cannot be opened are passed over; symbolic links are never followed.
void listFolder(int root, const std::string& folderPrefix, const std::string& relativeFolder,
    std::vector<std::string>& pending, std::vector<LocalAudioFileCandidate>& candidates)
{
    const int descriptor = relativeFolder.empty() ? ::dup(root) : retryOnInterrupt([&] {
        return ::openat(root, relativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (descriptor < 0) {
        if (errno == ENAMETOOLONG)
            throw MusicLibraryIndexError("A folder is nested too deeply to be read: "
                + UnicodeText::leadingCharacters(relativeFolder, 120) + "\u2026");
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(descriptor), ::closedir);
    if (!folder) {
        ::close(descriptor);
        return;
    }
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name.starts_with('.'))
            continue; // hidden, and "." and ".."
        if (entry->d_type == DT_DIR) {
            // Its name is all a folder gives; opening it refuses a link swapped in meanwhile.
            std::string relativePath;
            relativePath.reserve(relativeFolder.size() + name.size() + 1);
            pending.push_back(std::move(relativePath.append(relativeFolder).append(name).append(1, '/')));
            continue;
        }
        const bool mayBeFolder = entry->d_type == DT_UNKNOWN;
        const bool mayBeAudio = (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && isSupported(name);
        if (!mayBeFolder && !mayBeAudio)
            continue;
        struct stat status { };
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (mayBeAudio)
                throw systemError("fstatat", folderPrefix + relativeFolder + std::string(name));
            continue;
        }
        // Tens of thousands of paths are built here: one allocation each.
        std::string relativePath;
        relativePath.reserve(relativeFolder.size() + name.size() + 1);
        relativePath.append(relativeFolder).append(name);
        if (S_ISDIR(status.st_mode)) {
            pending.push_back(std::move(relativePath.append(1, '/')));
        } else if (S_ISREG(status.st_mode) && isSupported(name)) {
            std::string path;
            path.reserve(folderPrefix.size() + relativePath.size());
            path.append(folderPrefix).append(relativePath);
            candidates.push_back(LocalAudioFileCandidate{
                .path = std::move(path),
                .relativePath = std::move(relativePath),
                .fileSize = static_cast<std::int64_t>(status.st_size),
                .modificationDate = modificationTimeOf(status),
            });
        }
    }
}

} // namespace

// Returns an empty list when the folder holds no matching file; only a failure to open or list
// throws.
std::vector<LocalAudioFileCandidate> findAudioFiles(const fs::path& sourceFolder)
{
    // O_NOFOLLOW is left out here, so the selected folder may itself be a symbolic link.
    const int root = retryOnInterrupt([&] { return ::open(sourceFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (root < 0)
        throw MusicLibraryIndexError("Could not read the selected music folder");
    // Declared before the threads start, so it is destroyed after they have been joined; no thread
    // can use the descriptor once it is closed.
    const struct ClosedAtEnd {
        int descriptor;
        ~ClosedAtEnd() { ::close(descriptor); }
    } closeRoot{root};
    // Appending an empty path adds the closing slash if it is missing: "/music" and "/music/" both
    // give "/music/".
    const std::string folderPrefix = (sourceFolder / "").string();
    // Most of the time goes to the kernel's work on each entry, so a few threads list folders at
    // once. Folders wait in a list, one open per thread at a time: no depth of nesting can
    // exhaust the stack or the descriptors.
    std::mutex lock;
    // Guards pending, listing and failure together, and is signalled after each folder because any
    // of the three may then have changed.
    std::condition_variable changed;
    // The one empty entry is the library folder, from which all other work grows.
    std::vector<std::string> pending{""};
    // How many folders are being listed at this moment. An empty pending list means the end only
    // when this is 0, since a listing under way may still add subfolders.
    int listing = 0;
    std::exception_ptr failure;
    // Run by every thread, each with its own result list. The shared state is touched only while
    // the lock is held.
    const auto listFolders = [&](std::vector<LocalAudioFileCandidate>& found) {
        std::vector<std::string> subfolders;
        std::unique_lock guard(lock);
        while (true) {
            changed.wait(guard, [&] { return !pending.empty() || listing == 0 || failure; });
            if (failure || pending.empty())
                return;
            const std::string relativeFolder = std::move(pending.back());
            pending.pop_back();
            ++listing;
            // The slow listing runs without the lock, which is why it writes to this thread's own
            // lists and not to the shared one.
            guard.unlock();
            std::exception_ptr error;
            // An exception leaving a helper thread would end the program. Catching it also makes
            // sure that the count below goes down again, without which the other threads would
            // wait for ever.
            try {
                listFolder(root, folderPrefix, relativeFolder, subfolders, found);
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            // Lowering the count and adding the subfolders happen under one hold of the lock. If
            // it were released in between, another thread could see no work and no listing and
            // leave too early.
            --listing;
            // Only the first error is kept; the threads stop taking folders as soon as they see
            // it.
            if (error && !failure)
                failure = error;
            std::ranges::move(subfolders, std::back_inserter(pending));
            subfolders.clear();
            // Wakes all waiters, because several new folders can occupy several threads, and at
            // the end or on failure each one has to leave.
            changed.notify_all();
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, which becomes 1 here; 16
    // becomes 4.
    const std::size_t threadCount = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    // Sized before a thread starts and never resized, so the references the threads hold stay
    // valid.
    std::vector<std::vector<LocalAudioFileCandidate>> found(threadCount);
    {
        // The jthreads join at the end of this block. After it, the results and the failure can be
        // read without the lock.
        std::vector<std::jthread> helpers;
        for (std::size_t helper = 1; helper < threadCount; ++helper)
            helpers.emplace_back([&, helper] { listFolders(found[helper]); });
        // The calling thread does its share too, so a count of 1 needs no helper.
        listFolders(found[0]);
    }
    if (failure)
        std::rethrow_exception(failure);
    std::vector<LocalAudioFileCandidate> candidates = std::move(found[0]);
    for (std::size_t helper = 1; helper < threadCount; ++helper)
        std::ranges::move(found[helper], std::back_inserter(candidates));
    // Which thread found which file differs from run to run; sorting makes the result repeatable.
    // The order is by bytes, so "A-B/1.flac" comes before "A/1.flac", as "-" is lower than "/".
    std::ranges::sort(candidates, {}, &LocalAudioFileCandidate::relativePath);
    return candidates;
}

std::string relativePathOf(const fs::path& sourceFolder, const fs::path& file)
{
    // Both paths are normalised as text, without looking at the disk, so "." parts and doubled
    // slashes do not spoil the comparison. With "/m" and "/m/a//b.flac" the result is "a/b.flac".
    const std::string folder = sourceFolder.lexically_normal().string();
    const std::string path = file.lexically_normal().string();
    if (!path.starts_with(folder))
        return file.filename().string();
    const auto rest = std::string_view(path).substr(folder.size());
    const auto first = rest.find_first_not_of('/');
    // Nothing but slashes is left when the file path is the folder itself.
    if (first == std::string_view::npos)
        return {};
    return std::string(rest.substr(first, rest.find_last_not_of('/') - first + 1));
}

ScannedAudioFile readWithTimeout(
    const LocalAudioFileCandidate& candidate, std::chrono::steady_clock::duration limit, const std::stop_token& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto timedOut
        = [&] { return MusicLibraryIndexError("Timed out while reading " + candidate.relativePath + "."); };
    std::optional<ScannedAudioFile> scanned;
    try {
        scanned = readFile(candidate, deadline, stop);
    } catch (const MediaReadError& error) {
        if (stop.stop_requested())
            throw Cancelled();
        if (error.interrupted())
            throw timedOut();
        throw MusicLibraryIndexError("Could not read " + candidate.relativePath
            + ": it is damaged or not an audio file that Vellora Sync can read (" + error.what() + ").");
    }
    // The fast reader cannot be interrupted; a read that outlived the limit still timed out.
    if (stop.stop_requested())
        throw Cancelled();
    if (std::chrono::steady_clock::now() > deadline)
        throw timedOut();
    return std::move(*scanned);
}

ScannedAudioFile readFile(const LocalAudioFileCandidate& candidate, std::chrono::steady_clock::time_point deadline,
    const std::stop_token& stop)
{
    try {
        return makeScannedAudioFile(candidate, FastAudioMetadataReader::read(candidate.path, candidate.fileSize));
    } catch (const std::exception&) {
        // Whatever the fast reader could not do, the media library may.
    }
    return readWithMediaFramework(readWithMediaLibrary(candidate.path, deadline, stop), candidate);
}

ScannedAudioFile makeScannedAudioFile(const LocalAudioFileCandidate& candidate, const ParsedMetadata& metadata)
{
    ScannedAudioFile file = scannedAudioFile(
        candidate, [&metadata](const TagField& field) { return firstTagValue(metadata, field.tags); });
    file.codec = metadata.codec;
    file.bitDepth = metadata.bitDepth;
    file.sampleRate = metadata.sampleRate;
    file.bitrate = metadata.bitrate;
    file.channelCount = metadata.channels;
    file.duration = metadata.duration;
    return file;
}

ScannedAudioFile readWithMediaFramework(const MediaProbe& probe, const LocalAudioFileCandidate& candidate)
{
    if (!probe.audio)
        throw MusicLibraryIndexError("The indexed file contains no audio track: " + candidate.relativePath + ".");
    // The container's tags come first and are never replaced by a stream's.
    MetadataDictionary dictionary;
    for (const auto& [key, value] : probe.metadataItems) {
        if (!value.empty())
            dictionary.emplace(normalisedKey(key), value);
    }
    std::string extension = extensionOf(candidate.path);
    std::ranges::transform(
        extension, extension.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    // Its keys come in the container's spellings: each tag's name is matched as its normalised
    // ending ("itsk/%A9nam" is a title).
    const auto valueOf = [&dictionary](const TagField& field) {
        for (const std::string_view tag : field.tags) {
            const std::string name = normalisedKey(std::string(tag));
            if (auto value = field.isIdentifier ? nameMatch(dictionary, name) : suffixMatch(dictionary, name))
                return value;
        }
        return std::optional<std::string>();
    };
    ScannedAudioFile file = scannedAudioFile(candidate, valueOf);
    file.codec = probe.audio->knownCodec.value_or(extension);
    file.bitDepth = probe.audio->bitDepth;
    file.sampleRate = probe.audio->sampleRate;
    file.bitrate = probe.audio->bitrate;
    file.channelCount = probe.audio->channels;
    file.duration = probe.duration;
    return file;
}

} // namespace vellora::LocalLibraryScanner
