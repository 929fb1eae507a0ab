/*
 * Keeps pairs of source and stored paths and translates a path either way, prefix by prefix. The
 * pairs come from a plan, from the JSON of a names file or from stored paths read back through the
 * look-alikes, and every route ends in the one constructor, which builds two lookup maps beside
 * the list. The list is what gets written out again, the maps decide what a path translates to.
 * Merging makes a new table and leaves the old one as it was.
 */
#include "StoredNameTable.h"

#include "StoredNames.h"

#include <nlohmann/json.hpp>
#include <set>

namespace vellora {

namespace {

// An empty path gives one empty part, and so does each leading, doubled or trailing slash;
// couldHaveStored() below thereby refuses such source paths.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        if (end == path.size())
            return parts;
        start = end + 1;
    }
}

bool couldHaveStored(const StoredNamePlan::MappedName& name)
{
    const auto source = components(name.sourcePath);
    const auto stored = components(name.storedPath);
    if (source.size() != stored.size())
        return false;
    for (std::size_t index = 0; index < source.size(); ++index)
        if (!StoredNames::couldHaveStored(source[index], stored[index]))
            return false;
    return true;
}

} // namespace

StoredNameTable::StoredNameTable(std::vector<StoredNamePlan::MappedName> names)
    : m_names(std::move(names))
{
    for (const StoredNamePlan::MappedName& name : m_names) {
        // emplace keeps the first pair for a key, so of two names with the same path the earlier
        // in the list is the one looked up.
        m_sourceByStored.emplace(name.storedPath, name.sourcePath);
        m_storedBySource.emplace(name.sourcePath, name.storedPath);
    }
}

std::optional<StoredNameTable> StoredNameTable::fromFile(std::string_view contents)
{
    // With exceptions turned off, text that is not JSON parses to a discarded value, which is no
    // object and so ends in nullopt.
    const auto file = nlohmann::json::parse(contents, nullptr, false);
    if (!file.is_object() || !file.contains("names") || !file["names"].is_array())
        return std::nullopt;
    std::vector<StoredNamePlan::MappedName> names;
    for (const auto& entry : file["names"]) {
        if (!entry.is_object() || !entry.contains("source") || !entry["source"].is_string() || !entry.contains("stored")
            || !entry["stored"].is_string())
            return std::nullopt;
        names.push_back({entry["source"].get<std::string>(), entry["stored"].get<std::string>()});
        if (!couldHaveStored(names.back()))
            return std::nullopt;
    }
    return StoredNameTable(std::move(names));
}

StoredNameTable StoredNameTable::readBack(const std::vector<std::string>& storedPaths)
{
    std::vector<StoredNamePlan::MappedName> names;
    std::set<std::string, std::less<>> seen;
    for (const std::string& path : storedPaths) {
        std::string source;
        std::string stored;
        for (const std::string_view part : components(path)) {
            // The separator depends on stored being empty, so source has to grow before stored
            // does.
            source += (stored.empty() ? "" : "/") + StoredNames::sourceName(part);
            stored += (stored.empty() ? "" : "/") + std::string(part);
            // Whole paths are compared, so whatever lies below a mapped folder is listed too; seen
            // keeps a folder shared by several paths to one entry.
            if (source != stored && seen.insert(stored).second)
                names.push_back({source, stored});
        }
    }
    return StoredNameTable(std::move(names));
}

std::string StoredNameTable::fileContents() const
{
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const StoredNamePlan::MappedName& mapped : m_names)
        names.push_back({{"source", mapped.sourcePath}, {"stored", mapped.storedPath}});
    // A Linux file name can be invalid UTF-8: replace writes a replacement character for such
    // bytes, where dump would otherwise throw.
    return nlohmann::ordered_json{{"version", 1}, {"names", std::move(names)}}.dump(
               2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
        + "\n";
}

StoredNameTable StoredNameTable::mergedWith(const std::vector<StoredNamePlan::MappedName>& other) const
{
    std::vector<StoredNamePlan::MappedName> names = m_names;
    for (const StoredNamePlan::MappedName& name : other)
        if (!m_sourceByStored.contains(name.storedPath))
            names.push_back(name);
    return StoredNameTable(std::move(names));
}

std::string StoredNameTable::sourcePath(std::string_view storedPath) const
{
    return mapped(storedPath, m_sourceByStored);
}

std::string StoredNameTable::storedPath(std::string_view sourcePath) const
{
    return mapped(sourcePath, m_storedBySource);
}

// Each entry names its whole path, its folders already mapped, so every longer prefix is looked
// up as it stands.
std::string StoredNameTable::mapped(std::string_view path, const Lookup& lookup)
{
    std::string result;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        // A prefix that is found replaces everything built so far, an unknown one adds just its
        // last part: with only "x" listed, as "y", the path "x/b" gives "y" and then "y/b".
        if (const auto found = lookup.find(path.substr(0, end)); found != lookup.end())
            result = found->second;
        else
            result += (start == 0 ? "" : "/") + std::string(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace vellora
