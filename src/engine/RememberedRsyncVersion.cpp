#include "RememberedRsyncVersion.h"

#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace vellora {

namespace {

/// The file an executable path names, and whether it changed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static std::optional<FileIdentity> of(const std::filesystem::path& path)
    {
        struct stat status { };
        if (::stat(path.c_str(), &status) != 0)
            return std::nullopt;
        return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    }

    bool operator==(const FileIdentity& other) const
    {
        const auto same
            = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
            && same(changed, other.changed);
    }
};

struct Remembered {
    std::filesystem::path executable;
    FileIdentity identity;
    RsyncVersionInfo info;
};

std::mutex rememberedLock;
std::optional<Remembered> remembered;

} // namespace

RsyncVersionInfo rememberedRsyncVersion(
    const std::filesystem::path& executable, const std::function<RsyncVersionInfo()>& read)
{
    const auto identity = FileIdentity::of(executable);
    {
        const std::lock_guard guard(rememberedLock);
        if (identity && remembered && remembered->executable == executable && remembered->identity == *identity)
            return remembered->info;
    }
    RsyncVersionInfo info = read();
    if (identity && FileIdentity::of(executable) == identity) {
        const std::lock_guard guard(rememberedLock);
        remembered = Remembered{executable, *identity, info};
    }
    return info;
}

} // namespace vellora
