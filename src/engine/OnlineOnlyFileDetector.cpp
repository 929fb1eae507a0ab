/*
 * Tells from file status flags whether a file's data is absent from the disk, and counts such
 * files in a list. The flags come through a replaceable reader; a file it cannot read counts as
 * not online-only.
 */
#include "OnlineOnlyFileDetector.h"

#include "platform/files/FileFlags.h"

namespace vellora {

std::optional<OnlineOnlyFileMetadata> OnlineOnlyFileDetector::defaultMetadataReader(const std::filesystem::path& path)
{
    const auto flags = readFileStatusFlags(path);
    if (!flags)
        return std::nullopt;
    return OnlineOnlyFileMetadata{.isRegularFile = flags->isRegularFile, .isDataless = flags->isDataless};
}

OnlineOnlyFileDetector::OnlineOnlyFileDetector(MetadataReader metadataReader)
    : m_metadataReader(std::move(metadataReader))
{
}

bool OnlineOnlyFileDetector::isOnlineOnly(const std::filesystem::path& path) const
{
    const auto metadata = m_metadataReader(path);
    return metadata && metadata->isRegularFile && metadata->isDataless;
}

std::int64_t OnlineOnlyFileDetector::countOnlineOnlyFiles(
    const std::vector<std::string>& relativePaths, const std::string& sourcePath) const
{
    const std::filesystem::path source(sourcePath);
    std::int64_t count = 0;
    for (const auto& relativePath : relativePaths) {
        // The slashes at both ends go, so "/a/b/" becomes "a/b": joining a path that starts with a
        // slash would discard the source folder. Slashes alone become an empty path.
        const auto first = relativePath.find_first_not_of('/');
        const auto inner = first == std::string::npos
            ? std::string()
            : relativePath.substr(first, relativePath.find_last_not_of('/') - first + 1);
        if (isOnlineOnly(source / inner))
            ++count;
    }
    return count;
}

} // namespace vellora
