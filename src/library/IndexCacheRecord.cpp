#include "IndexCacheRecord.h"

#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FolderIdentity.h"
#include "platform/NameHash.h"

#include <nlohmann/json.hpp>

namespace vellora {

namespace {
constexpr std::size_t kLargestRecord = std::size_t{1} << 20;
} // namespace

IndexCacheRecord::IndexCacheRecord(std::filesystem::path cacheFolder, const std::filesystem::path& libraryFolder)
    : m_library(realPath(libraryFolder.string()).value_or(libraryFolder.lexically_normal().string()))
{
    m_file = std::move(cacheFolder) / ("library-" + nameHash(m_library) + ".json");
    const auto contents = readFileContents(m_file, kLargestRecord);
    if (!contents)
        return;
    const auto record = nlohmann::json::parse(*contents, nullptr, false);
    if (!record.is_object() || record.value("library", nlohmann::json()) != m_library)
        return;
    if (const auto revision = record.find("readerRevision"); revision != record.end() && revision->is_number_integer())
        m_readerRevision = revision->get<int>();
}

void IndexCacheRecord::rememberCurrentReaders() const noexcept
{
    try {
        std::filesystem::create_directories(m_file.parent_path());
        const nlohmann::json record{{"library", m_library}, {"readerRevision", currentReaderRevision}};
        writeFileAtomically(m_file, record.dump() + "\n", 0600);
    } catch (...) {
        // Without the record the next run reads every album once more; it still succeeds.
    }
}

} // namespace vellora
