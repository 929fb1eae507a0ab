// Any text as a previous library.json: it decodes or is rejected as a whole, and what decodes
// encodes and decodes again to the same albums.
#include "library/LocalLibraryManifest.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto albums = vellora::LocalLibraryManifest::decode(text);
    if (!albums)
        return 0;
    if (vellora::LocalLibraryManifest::decode(vellora::LocalLibraryManifest::encode(*albums)) != albums)
        std::abort();
    return 0;
}
