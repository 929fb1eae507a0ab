#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellora {

struct OnlineOnlyFileMetadata {
    bool isRegularFile = false;
    bool isDataless = false;

    friend bool operator==(const OnlineOnlyFileMetadata&, const OnlineOnlyFileMetadata&) = default;
};

/// Finds the files of a cloud-synchronised library whose data is not on the disk; rsync may see
/// them as modified although nothing changed. Reads file status only, never contents.
class OnlineOnlyFileDetector {
public:
    using MetadataReader = std::function<std::optional<OnlineOnlyFileMetadata>(const std::filesystem::path&)>;

    /// Reads the status flags without following a final symbolic link.
    static std::optional<OnlineOnlyFileMetadata> defaultMetadataReader(const std::filesystem::path& path);

    explicit OnlineOnlyFileDetector(MetadataReader metadataReader = defaultMetadataReader);

    bool isOnlineOnly(const std::filesystem::path& path) const;

    /// How many of the paths (relative to the source folder, as a preview lists them) are
    /// online-only; duplicates count each time.
    std::int64_t countOnlineOnlyFiles(
        const std::vector<std::string>& relativePaths, const std::string& sourcePath) const;

private:
    MetadataReader m_metadataReader;
};

} // namespace vellora
