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

/// Three seconds of pink noise as FLAC: long enough that rot three fifths in lands among its
/// audio frames.
inline void makeNoiseFlac(const std::filesystem::path& path, const std::vector<std::string>& metadata = {})
{
    makeAudio(path, {"-c:a", "flac"}, metadata, "anoisesrc=duration=3:color=pink:seed=3");
}

/// Bit rot in a file's bytes: one byte changed three fifths in.
inline void rotTheAudioIn(std::string& bytes)
{
    bytes.at(bytes.size() * 3 / 5) ^= 0x10;
}

/// Bit rot: one byte changed three fifths into the file, among the audio frames of any but the
/// shortest track. Returns the file's new bytes.
inline std::string rotTheAudio(const std::filesystem::path& path)
{
    std::string bytes = readFile(path);
    rotTheAudioIn(bytes);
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

/// Changes the file's bytes with `change` and gives it back its size and modification time, as
/// rot on a drive, or a tagger that keeps the time, leaves it: a mirror comparing sizes and
/// times sees nothing. Returns the file's new bytes.
template <typename Change> std::string changeUnseen(const std::filesystem::path& path, Change change)
{
    const auto time = std::filesystem::last_write_time(path);
    std::string bytes = readFile(path);
    change(bytes);
    writeFile(path, bytes);
    std::filesystem::last_write_time(path, time);
    return bytes;
}

} // namespace vellora::testing
