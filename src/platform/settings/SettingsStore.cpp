/*
 * Maps each key to one file directly inside the store's folder and reads, replaces or renames that
 * file. Operations on a key go through fileFor, which throws for a key that is not a plain file
 * name; the noexcept ones turn that and any other exception into false or none. The folder path is
 * the only state, so nothing is cached and each read goes to the disk.
 */
#include "SettingsStore.h"

#include "platform/desktop/UserDirectories.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileContents.h"
#include "platform/files/Folders.h"

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace vellora {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
/// Settings are a few kilobytes; anything this large is damaged, and parsing it would take
/// gigabytes.
constexpr std::size_t kLargestSettingsFile = std::size_t{1024} * 1024;

} // namespace

SettingsStore::SettingsStore(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

SettingsStore SettingsStore::standard()
{
    return SettingsStore(applicationConfigurationDirectory());
}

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
    return readFileContents(fileFor(key), kLargestSettingsFile);
}

bool SettingsStore::makeFolder() const noexcept
{
    try {
        createFoldersWithMode(m_folder, kFolderMode);
        return true;
    } catch (...) {
        return false;
    }
}

void SettingsStore::setData(const std::string& key, const std::string& blob) const
{
    // The key is checked before anything is created, so a rejected one leaves no new folder
    // behind.
    const auto path = fileFor(key);
    createFoldersWithMode(m_folder, kFolderMode);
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

std::optional<std::filesystem::path> SettingsStore::keepAside(const std::string& key) const noexcept
{
    try {
        const auto path = fileFor(key);
        auto aside = path;
        // Appends to the file name itself, where /= would add a path component: "state" becomes
        // "state.damaged" in the same folder.
        aside += ".damaged";
        if (::rename(path.c_str(), aside.c_str()) != 0)
            return std::nullopt;
        return aside;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace vellora
