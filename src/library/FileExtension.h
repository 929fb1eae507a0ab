#pragma once

#include <filesystem>
#include <string>

namespace vellora {

/// The file name's extension without its dot, in its own letter case; empty when there is none.
inline std::string extensionOf(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

} // namespace vellora
