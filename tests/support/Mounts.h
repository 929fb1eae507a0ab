#pragma once

#include "TemporaryFolder.h"
#include "platform/processes/ChildProcess.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace vellora::testing {

/// Why mount tests cannot run here, or empty when they can: they mount, which needs root.
inline std::string whyMountsAreUnavailable()
{
    return ::geteuid() == 0 ? "" : "mounting file systems needs root";
}

/// A real mount at a folder, unmounted (lazily, so a test that left a process inside cannot
/// block it) when it goes out of scope unless a test unmounted it already.
class ScopedMount {
public:
    /// A small tmpfs, as a USB stick stands in for a drive.
    static ScopedMount tmpfs(const std::filesystem::path& at)
    {
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16m") != 0)
            throw std::runtime_error("mount tmpfs " + at.string());
        return ScopedMount(at);
    }

    /// An ext4 file system in an image file, mounted through a loop device as a real drive is.
    static ScopedMount loopExt4(const std::filesystem::path& image, const std::filesystem::path& at)
    {
        run("/usr/bin/truncate", {"-s", "16M", image.string()});
        run("/usr/sbin/mkfs.ext4", {"-q", "-F", image.string()});
        return loop(image, at);
    }

    /// The drive in an existing image plugged in again: the same file system, UUID and all.
    static ScopedMount loop(const std::filesystem::path& image, const std::filesystem::path& at)
    {
        run("/usr/bin/mount", {"-o", "loop", image.string(), at.string()});
        return ScopedMount(at);
    }

    /// How a drive is made and plugged in: an ext4 drive with a fixed UUID, as two real drives
    /// have two; on a given loop device ("/dev/loop5"), as another drive can be given the same
    /// one; and owned by a desktop user, as the desktop mounts it for them (0: root).
    struct DriveSetup {
        std::string uuid;
        std::string loopDevice;
        uid_t owner;
    };

    /// A real exFAT, NTFS, FAT32 or ext4 file system labelled MUSIC, made in an image file (or
    /// the one already there, plugged in again) and mounted through a loop device as a USB drive
    /// is: exFAT by exfat-fuse, NTFS by ntfs-3g, FAT32 by the FAT stand-in (no vfat driver here)
    /// over the folder beside the image, with the image's device as its own.
    static ScopedMount drive(const std::string& fileSystem, const std::filesystem::path& image,
        const std::filesystem::path& at, const DriveSetup& setup = {})
    {
        const std::string label = "MUSIC";
        if (!std::filesystem::exists(image)) {
            run("/usr/bin/truncate", {"-s", "64M", image.string()});
            if (fileSystem == "exfat")
                run("/usr/sbin/mkfs.exfat", {"-L", label, image.string()});
            else if (fileSystem == "ntfs")
                run("/usr/sbin/mkfs.ntfs", {"-F", "-Q", "-L", label, image.string()});
            else if (fileSystem == "fat32")
                run("/usr/sbin/mkfs.vfat", {"-F", "32", "-n", label, image.string()});
            else if (setup.uuid.empty())
                run("/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", label, image.string()});
            else
                run("/usr/sbin/mkfs.ext4", {"-q", "-F", "-U", setup.uuid, "-L", label, image.string()});
        }
        const std::string loop = attachLoop(image, setup.loopDevice);
        const std::string owner = std::to_string(setup.owner);
        const std::string ownedBy = "allow_other,uid=" + owner + ",gid=" + owner;
        if (fileSystem == "exfat") {
            run("/usr/sbin/mount.exfat-fuse", {"-o", ownedBy, loop, at.string()});
        } else if (fileSystem == "ntfs") {
            run("/usr/bin/ntfs-3g", {"-o", ownedBy, loop, at.string()});
        } else if (fileSystem == "fat32") {
            const std::filesystem::path files = image.string() + ".files";
            std::filesystem::create_directories(files);
            run(VELLORA_FAT_STAND_IN, {files.string(), at.string(), "-o", "blkdev,allow_other,fsname=" + loop});
        } else {
            run("/usr/bin/mount", {loop, at.string()});
            if (::chown(at.c_str(), setup.owner, setup.owner) != 0)
                throw std::runtime_error("chown " + at.string());
        }
        return ScopedMount(at, loop);
    }

    /// `folder` seen again at `at`.
    static ScopedMount bind(const std::filesystem::path& folder, const std::filesystem::path& at)
    {
        if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("bind " + folder.string() + " at " + at.string());
        return ScopedMount(at);
    }

    ScopedMount(ScopedMount&& other) noexcept
        : m_at(std::move(other.m_at))
        , m_loopDevice(std::move(other.m_loopDevice))
    {
        other.m_at.clear();
        other.m_loopDevice.clear();
    }
    ScopedMount& operator=(ScopedMount&&) = delete;
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    ~ScopedMount() { unmount(); }

    /// Unplugs the drive: its mount-point folder stays behind, empty.
    void unmount()
    {
        if (!m_at.empty())
            ::umount2(m_at.c_str(), MNT_DETACH);
        m_at.clear();
        // Freed once the last user (a FUSE driver that is still exiting) lets it go; never
        // throws, as destructors call it.
        try {
            if (!m_loopDevice.empty())
                ChildProcess::start("/usr/sbin/losetup", {"-d", m_loopDevice}).reap();
        } catch (const std::exception&) {
        }
        m_loopDevice.clear();
    }

    /// The loop device the drive's image is on, or empty.
    const std::string& loopDevice() const { return m_loopDevice; }

    /// The shell command that unplugs it while processes still use it, for stand-in programs.
    std::string lazyUnmountCommand() const { return "umount -l '" + m_at.string() + "'"; }

private:
    explicit ScopedMount(std::filesystem::path at, std::string loopDevice = {})
        : m_at(std::move(at))
        , m_loopDevice(std::move(loopDevice))
    {
    }

    static std::string run(const std::string& program, const std::vector<std::string>& arguments)
    {
        ChildProcess child = ChildProcess::start(program, arguments);
        const std::string output = child.readOutputToEnd();
        if (child.reap() != 0)
            throw std::runtime_error(program + " failed: " + output);
        return output;
    }

    /// The loop device `image` is attached to: `device`, or a free one when it is empty.
    static std::string attachLoop(const std::filesystem::path& image, const std::string& device = {})
    {
        if (!device.empty()) {
            // A device just detached stays busy until the kernel has let its last user go.
            for (int attempt = 0;; ++attempt) {
                try {
                    run("/usr/sbin/losetup", {device, image.string()});
                    return device;
                } catch (const std::runtime_error&) {
                    if (attempt == 50)
                        throw;
                    ::usleep(100'000);
                }
            }
        }
        std::string found = run("/usr/sbin/losetup", {"--find", "--show", image.string()});
        while (!found.empty() && (found.back() == '\n' || found.back() == ' '))
            found.pop_back();
        return found;
    }

    std::filesystem::path m_at;
    std::string m_loopDevice;
};

} // namespace vellora::testing
