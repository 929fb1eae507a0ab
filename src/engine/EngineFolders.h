#pragma once

#include "config/SyncConfiguration.h"

#include <filesystem>
#include <string>

namespace vellora {

/// A fresh empty folder, in the temporary folder unless given another, deleted with everything
/// in it on every exit: what an rsync run mirrors to remove some things and nothing else, or
/// where it puts what it fetches.
class EmptyTemporaryFolder {
public:
    explicit EmptyTemporaryFolder(const std::filesystem::path& in = {});
    ~EmptyTemporaryFolder();
    EmptyTemporaryFolder(const EmptyTemporaryFolder&) = delete;
    EmptyTemporaryFolder& operator=(const EmptyTemporaryFolder&) = delete;

    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

/// Whether `path` stays below the folder it is taken in: relative, without "..".
bool staysBelow(const std::string& path);

/// The configuration with its local folders as the kernel resolves them, so rsync works on
/// exactly the folders that were validated.
SyncConfiguration withRealFolderPaths(SyncConfiguration configuration);

} // namespace vellora
