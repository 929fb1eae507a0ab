#pragma once

#include "config/SyncConfiguration.h"
#include "platform/processes/ChildProcess.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellora {

/// One SSH connection that every ssh and rsync run of an operation goes through (OpenSSH's
/// connection sharing): a new connection costs a key exchange and an authentication, a quarter of
/// a second against a slow server, and an unchanged synchronization opens eight. The master goes
/// to the background once logged in, is told to end with this object, and ends on its own after
/// a short time without a run, so none outlives a program killed with its watchdog by more than
/// that. Its socket is in a folder that only this user may enter, removed with it; the folders
/// such a killed program left behind are removed when the next connection starts.
class SharedSshConnection {
public:
    /// Starts the master for the configuration's server, which connects meanwhile; none when it
    /// cannot be started. Without a master each run connects on its own, as it would without
    /// sharing, and reports its own errors.
    static std::unique_ptr<SharedSshConnection> start(const SyncConfiguration& configuration);

    /// Waits until the master is ready, or until it fails or `stopped` says so; whether it is.
    bool awaitReady(const std::function<bool()>& stopped);

    /// Whether the master ended on its own after a long pause between runs.
    bool hasExpired() const;

    SharedSshConnection(const SharedSshConnection&) = delete;
    SharedSshConnection& operator=(const SharedSshConnection&) = delete;
    ~SharedSshConnection();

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

    /// Removes the folders of masters that are gone, which a killed program left behind.
    static void removeAbandonedFolders();

    // Destroyed in reverse: the master ends before its folder goes.
    PrivateFolder m_folder;
    std::string m_controlPath;
    /// The master's process until it goes to the background.
    ChildProcess m_master;
};

} // namespace vellora
