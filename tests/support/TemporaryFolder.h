#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vellora::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellora-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    /// Creates the folder `relative` (with parents) and returns its path.
    std::filesystem::path makeFolder(const std::filesystem::path& relative) const
    {
        const auto folder = m_path / relative;
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// How many regular files lie below `folder`, leaving out the versions a synchronization keeps
/// at its top.
inline std::size_t regularFileCount(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder);
         entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        // What a synchronization keeps of its deletions is no part of the mirror.
        if (entry.depth() == 0 && entry->path().filename() == ".vellora-versions")
            entry.disable_recursion_pending();
        else if (entry->is_regular_file())
            ++count;
    }
    return count;
}

} // namespace vellora::testing
