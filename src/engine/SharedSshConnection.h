#pragma once

#include "config/SyncConfiguration.h"
#include "platform/ChildProcess.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellora {

/// One SSH connection that every ssh and rsync run of an operation goes through (OpenSSH's
/// connection sharing): a new connection costs a key exchange and an authentication, a quarter of
/// a second against a slow server, and an unchanged synchronization opens eight. The master
/// lives as long as this object, and never longer than the application (the child process
/// watchdog ends it); its socket is in a folder that only this user may enter, removed with it.
class SharedSshConnection {
public:
    /// Starts the master for the configuration's server, which connects meanwhile; none when it
    /// cannot be started. Without a master each run connects on its own, as it would without
    /// sharing, and reports its own errors.
    static std::unique_ptr<SharedSshConnection> start(const SyncConfiguration& configuration);

    /// Waits until the master is ready, or until it fails or `stopped` says so; whether it is.
    bool awaitReady(const std::function<bool()>& stopped);

    SharedSshConnection(const SharedSshConnection&) = delete;
    SharedSshConnection& operator=(const SharedSshConnection&) = delete;
    ~SharedSshConnection() = default;

    /// The master's socket, for the runs' ControlPath.
    const std::string& controlPath() const { return m_controlPath; }

private:
    /// A folder removed with everything in it when its owner goes.
    class PrivateFolder {
    public:
        /// A new folder only this user may enter; none when it cannot be made.
        static std::optional<PrivateFolder> make();
        PrivateFolder(PrivateFolder&& other) noexcept;
        PrivateFolder& operator=(PrivateFolder&&) = delete;
        PrivateFolder(const PrivateFolder&) = delete;
        PrivateFolder& operator=(const PrivateFolder&) = delete;
        ~PrivateFolder();

        const std::filesystem::path& path() const { return m_path; }

    private:
        explicit PrivateFolder(std::filesystem::path path);
        std::filesystem::path m_path;
    };

    SharedSshConnection(PrivateFolder folder, std::string controlPath, ChildProcess master);

    // Destroyed in reverse: the master's process group ends before its folder goes.
    PrivateFolder m_folder;
    std::string m_controlPath;
    ChildProcess m_master;
};

} // namespace vellora
