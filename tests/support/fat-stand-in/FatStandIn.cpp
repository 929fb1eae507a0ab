// A FUSE file system that keeps FAT's rules over a folder of the host, for tests on a machine
// whose kernel has no vfat driver: times to 2 seconds, names matched ignoring letter case,
// trailing dots dropped, ": * ? \" < > | \\" and control characters refused, no owners,
// permissions, links or special files. Mounted with "-o blkdev,fsname=<device>" it is a FUSE
// block mount of a real FAT image's device, so the drive's serial and label are real.
//
// Usage: fat-stand-in <backing folder> <mount point> [FUSE options]

#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// The absolute path of the backing folder. main sets it before the FUSE loop starts; after that
// the operations only read it, and each path lookup starts from it.
std::string g_backing;

/// What FAT reports for every file and folder (the vfat driver's default masks).
constexpr mode_t kReportedPermissions = 0755;

// Lowers the ASCII letters only, whatever the locale: "Track.FLAC" becomes "track.flac", while the
// bytes of UTF-8 letters such as "É" stay as they are, so "É" and "é" remain different names.
std::string folded(std::string_view name)
{
    std::string text(name);
    for (char& character : text)
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    return text;
}

/// FAT drops trailing dots from a name, in lookups and when it creates.
std::string_view withoutTrailingDots(std::string_view name)
{
    // The result is a view into the caller's text and must not outlive it. A name made of dots
    // alone comes back empty, which placeFor refuses.
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return name;
}

bool isRefused(std::string_view name)
{
    // The cast matters where char is signed: without it each byte of a UTF-8 letter would be
    // negative, hence below 0x20, and every accented name would be refused.
    for (const char character : name)
        if (static_cast<unsigned char>(character) < 0x20
            || std::string_view(":*?\"<>|\\").find(character) != std::string_view::npos)
            return true;
    return false;
}

// Splits at slashes and skips empty parts, so "/a//b/" gives "a" and "b", and "/" gives nothing,
// which resolved takes for the backing folder itself.
std::vector<std::string> componentsOf(std::string_view path)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = path.find('/', start);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > start)
            components.emplace_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return components;
}

/// The entry of the backing folder `folder` that FAT takes `name` for, if any.
std::optional<std::string> entryMatching(const std::string& folder, std::string_view name)
{
    // The wanted name is trimmed and folded once, then compared with each folded entry:
    // "SONG.MP3." finds "song.mp3". The first match in readdir's order wins, and the result
    // carries the host's own spelling, which later system calls need on a case-sensitive disk.
    const std::string wanted = folded(withoutTrailingDots(name));
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != ".." && folded(entryName) == wanted) {
            found = std::string(entryName);
            break;
        }
    }
    ::closedir(directory);
    return found;
}

/// The backing path of an existing file or folder.
std::optional<std::string> resolved(const char* path)
{
    // Walks down one component at a time, because each folder's real spelling must be known before
    // the next can be opened: "/music/A.flac" may become the backing path plus "/Music/a.flac".
    // One component without a match ends the lookup.
    std::string real = g_backing;
    for (const std::string& component : componentsOf(path)) {
        const auto entry = entryMatching(real, component);
        if (!entry)
            return std::nullopt;
        real += "/" + *entry;
    }
    return real;
}

/// Where a new entry named by `path` goes: an existing one it matches, or a new name in its folder.
int placeFor(const char* path, std::string& real, bool& exists)
{
    // Returns 0 or a negative errno; `real` and `exists` mean something only after 0. The parent
    // must already exist, and is looked up before the new name is judged, so a missing folder
    // gives ENOENT even when the name is also forbidden.
    std::vector<std::string> components = componentsOf(path);
    if (components.empty())
        return -EEXIST;
    const std::string leaf = components.back();
    components.pop_back();
    std::string parentPath;
    for (const std::string& component : components)
        parentPath += "/" + component;
    const auto parent = resolved(parentPath.c_str());
    if (!parent)
        return -ENOENT;
    const std::string_view stored = withoutTrailingDots(leaf);
    if (stored.empty() || isRefused(stored))
        return -EINVAL;
    const auto existing = entryMatching(*parent, stored);
    exists = existing.has_value();
    // An existing entry keeps its spelling, so creating "SONG.mp3" beside "song.mp3" reaches the
    // same file instead of making a second one. A new name is stored without its trailing dots.
    real = *parent + "/" + (existing ? *existing : std::string(stored));
    return 0;
}

timespec truncatedToTwoSeconds(timespec time)
{
    // Rounds down, also before 1970, where % gives a negative remainder: 5 becomes 4, and -3
    // becomes -4, since (-1 + 2) % 2 is 1. The nanoseconds are dropped.
    return timespec{time.tv_sec - (time.tv_sec % 2 + 2) % 2, 0};
}

// FUSE operations report errors as negative errno values. Call this straight after the failed
// system call, before anything else can change errno.
int fail()
{
    return -errno;
}

int getAttributes(const char* path, struct stat* status, fuse_file_info*)
{
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    if (::lstat(real->c_str(), status) != 0)
        return fail();
    // Only the file type is kept from the host. Owner, permissions and link count are made up
    // here, and size comes through unchanged.
    status->st_mode = (status->st_mode & S_IFMT) | kReportedPermissions;
    status->st_uid = ::getuid();
    status->st_gid = ::getgid();
    status->st_nlink = S_ISDIR(status->st_mode) ? 2 : 1;
    // Times are cut on reading as well as in setTimes, because an ordinary write gives the backing
    // file the host's finer time.
    status->st_mtim = truncatedToTwoSeconds(status->st_mtim);
    status->st_ctim = status->st_mtim;
    status->st_atim = truncatedToTwoSeconds(status->st_atim);
    return 0;
}

// Passing offset 0 to `fill` hands over the whole listing in one call, so the incoming offset can
// be ignored. Names appear in the host's spelling.
int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    DIR* directory = ::opendir(real->c_str());
    if (!directory)
        return fail();
    while (const dirent* entry = ::readdir(directory))
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    ::closedir(directory);
    return 0;
}

int makeFolder(const char* path, mode_t)
{
    std::string real;
    bool exists = false;
    if (const int error = placeFor(path, real, exists))
        return error;
    // The host would accept "MUSIC" beside "Music", so the clash has to be found here.
    if (exists)
        return -EEXIST;
    return ::mkdir(real.c_str(), 0755) == 0 ? 0 : fail();
}

int removeFile(const char* path)
{
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    return ::unlink(real->c_str()) == 0 ? 0 : fail();
}

int removeFolder(const char* path)
{
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    return ::rmdir(real->c_str()) == 0 ? 0 : fail();
}

int renameEntry(const char* from, const char* to, unsigned int flags)
{
    // Flags such as RENAME_NOREPLACE or RENAME_EXCHANGE are refused, leaving plain renames that
    // replace the target.
    if (flags != 0)
        return -EINVAL;
    const auto source = resolved(from);
    if (!source)
        return -ENOENT;
    std::string target;
    bool exists = false;
    // A rename onto the root fails here, which is why the target has a last component further
    // down.
    if (const int error = placeFor(to, target, exists))
        return error;
    if (::rename(source->c_str(), target.c_str()) != 0)
        return fail();
    // Replacing "track.flac" by "Track.flac" leaves the new name's letter case, as FAT does.
    const std::string wanted = std::string(withoutTrailingDots(componentsOf(to).back()));
    // For "track.flac" to "Track.flac", placeFor finds the source itself, so the first rename
    // changes nothing and the second one, from `target` to the wanted spelling, does the work.
    const std::string folder = target.substr(0, target.rfind('/'));
    if (exists && target != folder + "/" + wanted && ::rename(target.c_str(), (folder + "/" + wanted).c_str()) != 0)
        return fail();
    return 0;
}

int createFile(const char* path, mode_t, fuse_file_info* info)
{
    std::string real;
    bool exists = false;
    if (const int error = placeFor(path, real, exists))
        return error;
    // A name that matches an existing file opens that file, with the caller's flags deciding on
    // truncation. The requested mode is ignored, as getAttributes reports fixed permissions
    // anyway.
    const int descriptor = ::open(real.c_str(), info->flags | O_CREAT, 0644);
    if (descriptor < 0)
        return fail();
    // The host descriptor travels in `fh` to the read, write, truncate, sync and release
    // operations, so those need no path lookup; releaseFile closes it.
    info->fh = static_cast<std::uint64_t>(descriptor);
    return 0;
}

int openFile(const char* path, fuse_file_info* info)
{
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    // Opens by the host's spelling and passes on the caller's access flags; the descriptor is kept
    // as in createFile.
    const int descriptor = ::open(real->c_str(), info->flags);
    if (descriptor < 0)
        return fail();
    info->fh = static_cast<std::uint64_t>(descriptor);
    return 0;
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    // pread takes the offset with the call, so no file position has to be kept between requests. A
    // count of 0 means the end of the file.
    const ssize_t count = ::pread(static_cast<int>(info->fh), buffer, size, offset);
    return count < 0 ? fail() : static_cast<int>(count);
}

int writeFile(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    // The count actually written is returned, which may be less than `size`.
    const ssize_t count = ::pwrite(static_cast<int>(info->fh), buffer, size, offset);
    return count < 0 ? fail() : static_cast<int>(count);
}

int releaseFile(const char*, fuse_file_info* info)
{
    ::close(static_cast<int>(info->fh));
    return 0;
}

int truncateFile(const char* path, off_t size, fuse_file_info* info)
{
    // An open file is cut through its descriptor; without one, the path has to be looked up.
    if (info)
        return ::ftruncate(static_cast<int>(info->fh), size) == 0 ? 0 : fail();
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    return ::truncate(real->c_str(), size) == 0 ? 0 : fail();
}

int setTimes(const char* path, const timespec times[2], fuse_file_info*)
{
    const auto real = resolved(path);
    if (!real)
        return -ENOENT;
    timespec stored[2] = {times[0], times[1]};
    // UTIME_NOW and UTIME_OMIT are markers held in tv_nsec. Truncating would zero them and turn
    // "now" or "leave alone" into a real time.
    for (timespec& time : stored)
        if (time.tv_nsec != UTIME_NOW && time.tv_nsec != UTIME_OMIT)
            time = truncatedToTwoSeconds(time);
    return ::utimensat(AT_FDCWD, real->c_str(), stored, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

/// FAT has one set of permissions for everything: a change to anything else is refused.
int changeMode(const char* path, mode_t mode, fuse_file_info*)
{
    if (!resolved(path))
        return -ENOENT;
    // The mask drops the file type bits: 0755 succeeds without touching the host, 0644 gives
    // EPERM.
    return (mode & 07777) == kReportedPermissions ? 0 : -EPERM;
}

int changeOwner(const char* path, uid_t user, gid_t group, fuse_file_info*)
{
    if (!resolved(path))
        return -ENOENT;
    // An id of -1 means "leave as it is". Naming the owner that getAttributes reports also
    // succeeds, since nothing would change; the host file is never touched.
    const bool keepsUser = user == static_cast<uid_t>(-1) || user == ::getuid();
    const bool keepsGroup = group == static_cast<gid_t>(-1) || group == ::getgid();
    return keepsUser && keepsGroup ? 0 : -EPERM;
}

// Serves both symlink and link, which share this signature.
int refuse(const char*, const char*)
{
    return -EPERM;
}

// Ordinary files are made through createFile, so this refuses whatever arrives as mknod.
int refuseSpecialFile(const char*, mode_t, dev_t)
{
    return -EPERM;
}

int fileSystemStatus(const char*, struct statvfs* status)
{
    // Sizes and free space are those of the host file system that holds the backing folder.
    return ::statvfs(g_backing.c_str(), status) == 0 ? 0 : fail();
}

// Writes go straight to the host, so nothing is waiting here. The descriptor must stay open: flush
// can come several times for one open file.
int flushFile(const char*, fuse_file_info*)
{
    return 0;
}

int syncFile(const char*, int, fuse_file_info* info)
{
    // The data-only flag is ignored, and metadata is synchronized too.
    return ::fsync(static_cast<int>(info->fh)) == 0 ? 0 : fail();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "Usage: %s <backing folder> <mount point> [FUSE options]\n", argv[0]);
        return 2;
    }
    // An absolute path is needed because fuse_main changes to the root folder when it goes into
    // the background, where a relative one would no longer resolve.
    char* real = ::realpath(argv[1], nullptr);
    if (!real) {
        std::perror(argv[1]);
        return 1;
    }
    g_backing = real;
    std::free(real);

    // Operations left null are unsupported, and libfuse answers for them.
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.mkdir = makeFolder;
    operations.unlink = removeFile;
    operations.rmdir = removeFolder;
    operations.rename = renameEntry;
    operations.create = createFile;
    operations.open = openFile;
    operations.read = readFile;
    operations.write = writeFile;
    operations.release = releaseFile;
    operations.truncate = truncateFile;
    operations.utimens = setTimes;
    operations.chmod = changeMode;
    operations.chown = changeOwner;
    operations.symlink = refuse;
    operations.link = refuse;
    operations.mknod = refuseSpecialFile;
    operations.statfs = fileSystemStatus;
    operations.flush = flushFile;
    operations.fsync = syncFile;

    // The backing folder is left out, as libfuse expects only the mount point and its options:
    // "prog back mnt -o x" becomes "prog mnt -o x -s".
    std::vector<char*> arguments{argv[0]};
    for (int index = 2; index < argc; ++index)
        arguments.push_back(argv[index]);
    // One thread: the path lookups above are not meant to race each other.
    arguments.push_back(const_cast<char*>("-s"));
    // Serves requests until the file system is unmounted.
    return fuse_main(static_cast<int>(arguments.size()), arguments.data(), &operations, nullptr);
}
