#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vellora::fuzzing {

/// The readers take files, so each input is written to one file per process first.
inline std::filesystem::path writeInput(const std::uint8_t* data, std::size_t size, const char* extension)
{
    static const auto path
        = std::filesystem::temp_directory_path() / ("vellora-fuzz-" + std::to_string(::getpid()) + extension);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace vellora::fuzzing
