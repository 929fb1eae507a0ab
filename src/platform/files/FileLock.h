#pragma once

#include <filesystem>
#include <optional>

namespace vellora {

/// An exclusive advisory lock (flock) on a file, held by this process until it is dropped; the
/// kernel releases it when the process dies, however it dies. Other processes of the
/// application that ask for the same file wait, or are told it is taken.
class FileLock {
public:
    /// Waits for the lock, creating the file (and its folder, mode 0700) when needed. Throws
    /// std::system_error naming the call and the path when the file cannot be opened.
    static FileLock acquire(const std::filesystem::path& file);

    /// The lock when no other process holds it; none at once otherwise.
    static std::optional<FileLock> tryAcquire(const std::filesystem::path& file);

    /// The lock of an existing folder itself, as `tryAcquire`, leaving nothing in it. Throws
    /// std::system_error when the folder cannot be opened.
    static std::optional<FileLock> tryAcquireFolder(const std::filesystem::path& folder);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor);

    int m_descriptor = -1;
};

} // namespace vellora
