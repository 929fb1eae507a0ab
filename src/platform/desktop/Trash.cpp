#include "Trash.h"

#include "UserDirectories.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora::Trash {

namespace {

namespace fs = std::filesystem;

/// The device of `path`, or of its nearest existing folder above it.
std::optional<dev_t> deviceOf(fs::path path)
{
    struct stat status { };
    while (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT || !path.has_relative_path())
            return std::nullopt;
        path = path.parent_path();
    }
    return status.st_dev;
}

/// The top of the file system that holds `folder`.
fs::path topOf(fs::path folder, dev_t device)
{
    while (folder.has_relative_path() && deviceOf(folder.parent_path()) == device)
        folder = folder.parent_path();
    return folder;
}

/// Makes the folders down to `folder` that are missing, each readable by the user alone.
bool makeMissingFolders(const fs::path& folder)
{
    struct stat status { };
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (errno != ENOENT || !folder.has_relative_path() || !makeMissingFolders(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

/// makeMissingFolders, and `folder` itself a real folder of this user's, never a link.
bool makeOwnFolder(const fs::path& folder)
{
    struct stat status { };
    return makeMissingFolders(folder) && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid();
}

/// The drive's shared ".Trash", trusted only as a sticky real folder.
bool isSharedTrash(const fs::path& folder)
{
    struct stat status { };
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
}

/// The Trash folder for a file on `device`, and the folder its recorded paths are relative to
/// (empty for absolute paths).
std::optional<std::pair<fs::path, fs::path>> trashFor(const fs::path& file, dev_t device)
{
    const fs::path home = dataHome();
    if (deviceOf(home) == device)
        return std::pair{home / "Trash", fs::path()};
    const fs::path top = topOf(file.parent_path(), device);
    const std::string user = std::to_string(::getuid());
    if (isSharedTrash(top / ".Trash"))
        return std::pair{top / ".Trash" / user, top};
    return std::pair{top / (".Trash-" + user), top};
}

/// The path as a trash info file writes it: every byte but unreserved ones and "/" escaped.
std::string escaped(const std::string& path)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) != 0 || character == '/' || character == '-' || character == '_' || character == '.'
            || character == '~')
            text.push_back(character);
        else
            text += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
    return text;
}

/// Claims a name in `info` for `name` by making its info file there: the name claimed, or empty.
std::string claimInfo(const fs::path& info, const std::string& name, const std::string& contents)
{
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const fs::path stem(name);
        const std::string claimed
            = attempt == 1 ? name : stem.stem().string() + "." + std::to_string(attempt) + stem.extension().string();
        const fs::path infoFile = info / (claimed + ".trashinfo");
        const int descriptor = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        const bool written
            = ::write(descriptor, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        if (::close(descriptor) != 0 || !written) {
            ::unlink(infoFile.c_str());
            return {};
        }
        return claimed;
    }
    return {};
}

} // namespace

bool moveToTrash(const fs::path& file, std::time_t now)
{
    struct stat status { };
    const auto device = deviceOf(file.parent_path());
    if (!file.is_absolute() || !file.has_filename() || !device || ::lstat(file.c_str(), &status) != 0)
        return false;
    const auto trash = trashFor(file, *device);
    if (!trash || !makeOwnFolder(trash->first / "files") || !makeOwnFolder(trash->first / "info")
        || deviceOf(trash->first) != device)
        return false;
    const fs::path& relativeTo = trash->second;
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string recorded = relativeTo.empty() ? file.string() : file.lexically_relative(relativeTo).string();
    const std::string name = claimInfo(trash->first / "info", file.filename().string(),
        "[Trash Info]\nPath=" + escaped(recorded) + "\nDeletionDate=" + date + "\n");
    if (name.empty())
        return false;
    if (::rename(file.c_str(), (trash->first / "files" / name).c_str()) != 0) {
        ::unlink((trash->first / "info" / (name + ".trashinfo")).c_str());
        return false;
    }
    return true;
}

} // namespace vellora::Trash
