#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vellora {

/// A regular file's contents mapped read-only into memory: no copy is made, which matters for
/// files of megabytes read on every run. Empty files map to an empty view.
class MappedFile {
public:
    /// None when the file is missing, not a regular file or cannot be mapped.
    static std::optional<MappedFile> open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view contents() const { return {static_cast<const char*>(m_address), m_size}; }

private:
    MappedFile(void* address, std::size_t size);

    void* m_address = nullptr;
    std::size_t m_size = 0;
};

} // namespace vellora
