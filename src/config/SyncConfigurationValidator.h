#pragma once

#include "SyncConfiguration.h"

#include <exception>
#include <functional>
#include <string>

namespace vellora {

/// Decides whether a configuration may be handed to rsync: a local mirror must not run onto
/// its own source, into it or over a folder that holds it, by any path (links, bind mounts), nor
/// onto a drive that is not there; a remote one needs complete, well-formed fields. Callable
/// from any thread.
class SyncConfigurationValidator {
public:
    class ValidationError : public std::exception {
    public:
        enum class Case {
            localDestinationUnavailable,
            sameSourceAndDestination,
            destinationInsideSource,
            sourceInsideDestination,
            missingRemoteAccount,
            incompleteRemoteDestination,
            invalidRemotePort,
            invalidRemotePath,
            invalidRemoteUsername,
            invalidRemoteHostname,
            invalidSSHKeyPath,
            sourceUnavailable,
            folderPathNotAbsolute,
            sourceIsEmpty,
            destinationHoldsPersonalFiles,
        };

        explicit ValidationError(Case errorCase, std::string path = {});

        Case errorCase() const { return m_case; }
        /// The folder of localDestinationUnavailable, sourceUnavailable, folderPathNotAbsolute,
        /// sourceIsEmpty and destinationHoldsPersonalFiles; empty for every other case.
        const std::string& path() const { return m_path; }
        const std::string& message() const { return m_message; }
        const char* what() const noexcept override { return m_message.c_str(); }

        friend bool operator==(const ValidationError& a, const ValidationError& b)
        {
            return a.m_case == b.m_case && a.m_path == b.m_path;
        }

    private:
        Case m_case;
        std::string m_path;
        std::string m_message;
    };

    using DirectoryExists = std::function<bool(const std::string& path)>;

    /// True when a directory (or a link to one) exists at the path.
    static bool defaultDirectoryExists(const std::string& path);

    explicit SyncConfigurationValidator(DirectoryExists directoryExists = defaultDirectoryExists);

    /// Throws the first ValidationError that applies.
    void validate(const SyncConfiguration& configuration) const;

    /// What must hold before a check or synchronization starts: validate(), and a source folder
    /// that is there, on the file system it was chosen on.
    void validateForRun(const SyncConfiguration& configuration) const;

    /// The local folders alone, as they are right before each rsync run: the source and a local
    /// destination in place, and neither holding the other.
    void validateFoldersInPlace(const SyncConfiguration& configuration) const;

    /// A remote destination's account, the one place its user and host are judged: both there,
    /// and neither readable as an option of ssh.
    static void validateRemoteAccount(const DestinationProfile& destination);
    /// Everything of a remote destination a run needs: its account, name, folder, port and the
    /// key path. Throws the first ValidationError that applies.
    static void validateRemote(const SyncConfiguration& configuration);

    /// True for a remote profile; for a local one, whether its folder exists on the file system
    /// it was chosen on.
    bool isDestinationAvailable(const DestinationProfile& destination) const;

private:
    void validateLocal(const SyncConfiguration& configuration) const;
    void validateSourceInPlace(const SyncConfiguration& configuration) const;
    /// Whether `folder` exists and, when `volume` is known, is still on it; without a record,
    /// whether it does not look like a drive's left-behind mount point.
    bool isFolderInPlace(const std::string& folder, const std::optional<VolumeIdentity>& volume) const;

    DirectoryExists m_directoryExists;
};

} // namespace vellora
