#pragma once

#include "TemporaryFolder.h"
#include "platform/processes/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellora::testing {

/// Makes a second of real audio with ffmpeg: `codecArguments` choose the codec and container,
/// `metadata` adds tags as key=value.
inline void makeAudio(const std::filesystem::path& path, const std::vector<std::string>& codecArguments,
    const std::vector<std::string>& metadata = {}, const std::string& source = "sine=frequency=440:duration=1")
{
    std::vector<std::string> arguments{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source};
    arguments.insert(arguments.end(), codecArguments.begin(), codecArguments.end());
    for (const auto& item : metadata) {
        arguments.emplace_back("-metadata");
        arguments.push_back(item);
    }
    arguments.push_back(path.string());
    auto ffmpeg = ChildProcess::start("/usr/bin/ffmpeg", arguments);
    const std::string output = ffmpeg.readOutputToEnd();
    if (ffmpeg.reap() != 0)
        throw std::runtime_error("ffmpeg failed for " + path.string() + ": " + output);
}

/// Bit rot: one byte changed three fifths into the file, among the audio frames of any but the
/// shortest track. Returns the file's new bytes.
inline std::string rotTheAudio(const std::filesystem::path& path)
{
    std::string bytes = readFile(path);
    bytes.at(bytes.size() * 3 / 5) ^= 0x10;
    writeFile(path, bytes);
    return bytes;
}

/// A tagger that touched a rotted file: the rot, and a later modification time, so that a
/// mirror takes the file for modified. Returns the file's new bytes.
inline std::string rotAndTouch(const std::filesystem::path& path)
{
    const auto time = std::filesystem::last_write_time(path);
    std::string bytes = rotTheAudio(path);
    std::filesystem::last_write_time(path, time + std::chrono::seconds(10));
    return bytes;
}

} // namespace vellora::testing
