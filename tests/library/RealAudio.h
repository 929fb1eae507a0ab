#pragma once

#include "platform/processes/ChildProcess.h"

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

} // namespace vellora::testing
