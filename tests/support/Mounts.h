#pragma once

#include "TemporaryFolder.h"
#include "platform/ChildProcess.h"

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

    /// `folder` seen again at `at`.
    static ScopedMount bind(const std::filesystem::path& folder, const std::filesystem::path& at)
    {
        if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("bind " + folder.string() + " at " + at.string());
        return ScopedMount(at);
    }

    ScopedMount(ScopedMount&& other) noexcept
        : m_at(std::move(other.m_at))
    {
        other.m_at.clear();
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
    }

    /// The shell command that unplugs it while processes still use it, for stand-in programs.
    std::string lazyUnmountCommand() const { return "umount -l '" + m_at.string() + "'"; }

private:
    explicit ScopedMount(std::filesystem::path at)
        : m_at(std::move(at))
    {
    }

    static void run(const std::string& program, const std::vector<std::string>& arguments)
    {
        ChildProcess child = ChildProcess::start(program, arguments);
        const std::string output = child.readOutputToEnd();
        if (child.reap() != 0)
            throw std::runtime_error(program + " failed: " + output);
    }

    std::filesystem::path m_at;
};

} // namespace vellora::testing
