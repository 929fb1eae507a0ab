#pragma once

#include "ParsedMetadata.h"
#include "ScannedAudioFile.h"
#include "platform/media/MediaFallbackReader.h"

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace vellora::LocalLibraryScanner {

/// Every regular file with the extension aac, flac or m4a (any letter case) below the folder,
/// sorted by relative path in plain string order. Hidden files and folders are left out and
/// symbolic links are not followed. Throws MusicLibraryIndexError ("Could not read the selected
/// music folder") when the folder cannot be listed.
std::vector<LocalAudioFileCandidate> findAudioFiles(const std::filesystem::path& sourceFolder);

/// The file's path below the folder, without "/" at either end.
std::string relativePathOf(const std::filesystem::path& sourceFolder, const std::filesystem::path& file);

/// readFile within `limit`: a read still going at the limit fails with "Timed out while reading
/// " and the file name. A stop ends it with Cancelled.
ScannedAudioFile readWithTimeout(
    const LocalAudioFileCandidate& candidate, std::chrono::steady_clock::duration limit, const std::stop_token& stop);

/// The fast reader first; when it fails for any reason, the media library, which gives up at
/// `deadline` or on a stop (throwing MediaReadError marked as interrupted).
ScannedAudioFile readFile(const LocalAudioFileCandidate& candidate, std::chrono::steady_clock::time_point deadline,
    const std::stop_token& stop);

/// The fast reader's tags mapped onto the index's fields.
ScannedAudioFile makeScannedAudioFile(const LocalAudioFileCandidate& candidate, const ParsedMetadata& metadata);

/// The media library's metadata items mapped onto the index's fields by their normalised keys.
/// Throws MusicLibraryIndexError when the file has no audio stream.
ScannedAudioFile readWithMediaFramework(const MediaProbe& probe, const LocalAudioFileCandidate& candidate);

} // namespace vellora::LocalLibraryScanner
