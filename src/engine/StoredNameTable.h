#pragma once

#include "StoredNamePlan.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

/// The names a destination stores under look-alikes, as its names file lists them, looked up
/// both ways: what the drive calls a path, and what the library called it.
class StoredNameTable {
public:
    StoredNameTable() = default;
    explicit StoredNameTable(std::vector<StoredNamePlan::MappedName> names);

    /// The table of a names file; none for a file of another form, or one that names a path
    /// the program could not have written: each name one component, stored as the drive's
    /// look-alikes have it.
    static std::optional<StoredNameTable> fromFile(std::string_view contents);
    /// The table that reads each of `storedPaths` back through the look-alikes alone, for a run
    /// whose names file is gone or was refused.
    static StoredNameTable readBack(const std::vector<std::string>& storedPaths);
    std::string fileContents() const;

    bool empty() const { return m_names.empty(); }
    const std::vector<StoredNamePlan::MappedName>& names() const { return m_names; }

    /// This table with the names of `other` it does not know yet.
    StoredNameTable mergedWith(const std::vector<StoredNamePlan::MappedName>& other) const;

    /// Both paths relative and "/"-separated; a path the table does not name maps to itself.
    std::string sourcePath(std::string_view storedPath) const;
    std::string storedPath(std::string_view sourcePath) const;

private:
    using Lookup = std::map<std::string, std::string, std::less<>>;
    static std::string mapped(std::string_view path, const Lookup& lookup);

    std::vector<StoredNamePlan::MappedName> m_names;
    Lookup m_sourceByStored;
    Lookup m_storedBySource;
};

} // namespace vellora
