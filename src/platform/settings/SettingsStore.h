#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellora {

/// The per-user store of data blobs under string keys: one file per key in one folder.
/// Writes replace a key's file atomically, so a failed write leaves the previous blob intact.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path folder);

    /// The store in the user's configuration folder ($XDG_CONFIG_HOME/vellora-sync).
    static SettingsStore standard();

    /// The blob stored under `key`, or none when there is none or it cannot be read.
    std::optional<std::string> data(const std::string& key) const;

    /// Creates the folder, readable by its owner only (mode 0700), unless it exists; whether it
    /// is there now.
    bool makeFolder() const noexcept;

    /// Stores `blob` under `key`, creating the folder (mode 0700) when needed.
    /// Throws std::system_error naming the call and the path when the blob cannot be written.
    void setData(const std::string& key, const std::string& blob) const;

    /// As setData, but answers false instead of throwing when the blob cannot be written.
    bool trySetData(const std::string& key, const std::string& blob) const noexcept;

    /// Renames the file of `key` to the same name with ".damaged" appended, replacing an older
    /// one, so a file that could not be read is kept when a new blob replaces it. Its new path,
    /// or none when there was no file or it could not be renamed.
    std::optional<std::filesystem::path> keepAside(const std::string& key) const noexcept;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path fileFor(const std::string& key) const;

    std::filesystem::path m_folder;
};

} // namespace vellora
