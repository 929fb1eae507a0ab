/*
 * Stores each setting as a file of its own, named by its key, in one private folder. Reads and
 * writes both get their path from fileFor(), which rejects unusable keys. Writes create the folder
 * when needed and replace the file in one step.
 */
#include "SettingsStore.h"

#include "AtomicFile.h"
#include "SystemCall.h"
#include "UserDirectories.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace vellora {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

void createFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return;
    // Parents such as ~/.config get the usual mode; our own folder is private.
    const auto parent = folder.parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, error)) {
        std::filesystem::create_directories(parent, error);
        if (error)
            throw std::system_error(error, "mkdir " + parent.string());
    }
    // The folder may have been created by another process since the check above, so EEXIST is not
    // an error.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
        throw systemError("mkdir", folder.string());
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

SettingsStore SettingsStore::standard()
{
    return SettingsStore(applicationConfigurationDirectory());
}

// A null byte is refused too, since the system ends a file name there and the key would reach a
// file with a shorter name.
std::filesystem::path SettingsStore::fileFor(const std::string& key) const
{
    // Keys become file names, so one may never reach outside the folder.
    if (key.empty() || key == "." || key == ".." || key.find('/') != std::string::npos
        || key.find('\0') != std::string::npos)
        throw std::invalid_argument("not a settings key: " + key);
    return m_folder / key;
}

std::optional<std::string> SettingsStore::data(const std::string& key) const
{
    std::ifstream file(fileFor(key), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    // Only `file` is tested. An empty file makes the insertion set the fail bit on `contents`, yet
    // the result is rightly an empty string and not none.
    if (file.bad())
        return std::nullopt;
    return contents.str();
}

void SettingsStore::setData(const std::string& key, const std::string& blob) const
{
    // The key is checked first, so a bad one throws before any folder is created.
    const auto path = fileFor(key);
    createFolder(m_folder);
    writeFileAtomically(path, blob, kFileMode);
}

bool SettingsStore::trySetData(const std::string& key, const std::string& blob) const noexcept
{
    try {
        setData(key, blob);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace vellora
