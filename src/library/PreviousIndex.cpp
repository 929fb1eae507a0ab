/*
 * Loads the previous index and finds its albums, either directly in the file's text or, when the
 * scan rejects that layout, in a fresh encoding of the decoded albums.
 */
#include "PreviousIndex.h"

#include "LocalLibraryManifest.h"
#include "platform/files/FileContents.h"

namespace vellora {

void PreviousIndex::read(const std::filesystem::path& indexPath)
{
    m_file = readFileContents(indexPath);
    if (!m_file)
        return;
    if (auto albums = LocalLibraryManifest::scanEncoded(*m_file)) {
        m_albums = std::move(*albums);
        m_isFileText = true;
        return;
    }
    auto decoded = LocalLibraryManifest::decode(*m_file);
    if (!decoded)
        return; // the run never fails on a damaged previous index, it only reads more
    for (auto& album : *decoded)
        album.libraryAlbumCount = album.libraryAlbumCount.value_or(0); // set again when kept
    // Stored in the member before it is scanned, because the albums point into this text.
    m_reencoded = LocalLibraryManifest::encode(*decoded);
    m_albums = LocalLibraryManifest::scanEncoded(m_reencoded).value_or(std::vector<EncodedIndexAlbum>());
}

std::map<std::string_view, const EncodedIndexAlbum*, std::less<>> PreviousIndex::albumsByFolder() const
{
    std::map<std::string_view, const EncodedIndexAlbum*, std::less<>> byFolder;
    // emplace leaves an existing key alone. The pointers refer to m_albums, so the map must not
    // outlive this object or another read().
    for (const auto& album : m_albums)
        byFolder.emplace(album.folderPath, &album);
    return byFolder;
}

} // namespace vellora
