#pragma once

#include "BuiltCommand.h"

#include <QProcess>
#include <QTest>
#include <filesystem>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vellora::testing {

/// A desktop user as far as drives go: neither root nor in the disk group, so no device can be
/// opened. Debian's "nobody", which every system has.
inline constexpr uid_t kDesktopUser = 65534;

/// Gives `path` and everything below it to the desktop user.
inline void giveToDesktopUser(const std::filesystem::path& path)
{
    const auto give = [](const std::filesystem::path& item) {
        if (::lchown(item.c_str(), kDesktopUser, kDesktopUser) != 0)
            throw std::runtime_error("chown " + item.string());
    };
    give(path);
    if (std::filesystem::is_directory(path))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            give(entry.path());
}

/// What the system knows of devices, seen by the command as /run: udev's database
/// ("udev/data/b7:0") and the blkid cache ("blkid/blkid.tab"), written by the test as udev and
/// blkid would, for the command's eyes only.
class SystemRecords {
public:
    explicit SystemRecords(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder / "udev/data");
        std::filesystem::create_directories(m_folder / "blkid");
    }

    const std::filesystem::path& folder() const { return m_folder; }

    /// udev's record of the block device `device` ("/dev/loop3"): "E:KEY=value" lines.
    std::filesystem::path udevRecordOf(const std::string& device) const
    {
        struct stat status { };
        if (::stat(device.c_str(), &status) != 0)
            throw std::runtime_error("stat " + device);
        return m_folder / "udev/data"
            / ("b" + std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev)));
    }

    std::filesystem::path blkidCache() const { return m_folder / "blkid/blkid.tab"; }

private:
    std::filesystem::path m_folder;
};

/// Runs the real command as the desktop user, in a mount namespace of its own where `records`
/// is /run, so the machine's own records neither help nor change. Its exit status, or -1 when
/// it did not end in two minutes; what it printed into `output` when given.
inline int runBuiltCommandAsDesktopUser(const QProcessEnvironment& environment, const SystemRecords& records,
    const QStringList& arguments, QString* output = nullptr)
{
    QProcess command;
    QProcessEnvironment userEnvironment = environment;
    for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
        userEnvironment.remove(name);
    userEnvironment.insert("BLKID_FILE", "/run/blkid/blkid.tab");
    command.setProcessEnvironment(userEnvironment);
    const std::string run = records.folder().string();
    command.setChildProcessModifier([run] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(run.c_str(), "/run", nullptr, MS_BIND, nullptr) != 0 || ::setgroups(0, nullptr) != 0
            || ::setresgid(kDesktopUser, kDesktopUser, kDesktopUser) != 0
            || ::setresuid(kDesktopUser, kDesktopUser, kDesktopUser) != 0)
            ::_exit(126);
    });
    return runBuiltCommand(command, arguments, output);
}

} // namespace vellora::testing
