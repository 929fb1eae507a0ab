#pragma once

#include "FileTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellora {

/// An audio file found in the library folder.
struct LocalAudioFileCandidate {
    /// The file's absolute path. A plain string: a path object splits itself into components as it
    /// is made, several allocations for each of the tens of thousands of files a listing finds.
    std::string path;
    /// Below the source folder, "/"-separated, no leading "/".
    std::string relativePath;
    std::int64_t fileSize = 0;
    FileTime modificationDate;

    friend bool operator==(const LocalAudioFileCandidate&, const LocalAudioFileCandidate&) = default;
};

/// An audio file with the tags and properties the index needs. Text is kept exactly as read.
struct ScannedAudioFile {
    std::string relativePath;
    std::int64_t fileSize = 0;
    FileTime modificationDate;
    std::string title;
    std::string artist;
    std::string albumTitle;
    std::optional<std::string> releaseMBID;
    std::optional<std::string> recordingMBID;
    std::optional<std::string> releaseTrackMBID;
    std::optional<std::string> releaseYear;
    std::optional<std::string> country;
    std::optional<std::string> label;
    std::optional<std::string> mediaFormat;
    std::string codec;
    std::optional<std::int64_t> bitDepth;
    double sampleRate = 0;
    std::optional<double> bitrate;
    std::int64_t channelCount = 0;
    std::optional<double> duration;

    friend bool operator==(const ScannedAudioFile&, const ScannedAudioFile&) = default;
};

} // namespace vellora
