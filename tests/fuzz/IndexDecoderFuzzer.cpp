// Any text as a previous library.json: it decodes or is rejected as a whole, and what decodes
// encodes and decodes again to the same albums. Text the scanner takes as the encoder's own is
// exactly what encoding its albums gives, and albums kept as text write the bytes of their records.
#include "library/LocalLibraryManifest.h"

#include <cstdlib>
#include <string>

using namespace vellora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto albums = LocalLibraryManifest::decode(text);
    if (LocalLibraryManifest::scanEncoded(text) && (!albums || LocalLibraryManifest::encode(*albums) != text))
        std::abort();
    if (!albums)
        return 0;
    if (LocalLibraryManifest::decode(LocalLibraryManifest::encode(*albums)) != albums)
        std::abort();

    auto counted = *albums;
    for (auto& album : counted)
        album.libraryAlbumCount = album.libraryAlbumCount.value_or(0);
    const std::string encoded = LocalLibraryManifest::encode(counted);
    const auto scanned = LocalLibraryManifest::scanEncoded(encoded);
    if (!scanned || scanned->size() != counted.size())
        std::abort();
    std::vector<ManifestEntry> kept;
    for (std::size_t i = 0; i < counted.size(); ++i) {
        counted[i].libraryAlbumCount = static_cast<std::int64_t>(i) - 1;
        kept.emplace_back(KeptManifestAlbum{&(*scanned)[i], static_cast<std::int64_t>(i) - 1});
    }
    if (LocalLibraryManifest::encodeEntries(kept) != LocalLibraryManifest::encode(counted))
        std::abort();
    return 0;
}
