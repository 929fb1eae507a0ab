/*
 * Checks a configuration rule by rule and throws a ValidationError, with its message ready for the
 * user, at the first one broken; the order of the checks therefore decides what the user is told.
 * validate() branches on the kind of destination, validateForRun() adds the state of the source,
 * and validateFoldersInPlace() looks at the folders alone. The local checks go from the form of
 * the paths through their resolved components and the identity of the folders to whether the
 * destination is in place.
 */
#include "SyncConfigurationValidator.h"

#include "DestinationTitle.h"
#include "PathComponents.h"
#include "SSHInvocation.h"
#include "platform/desktop/UserDirectories.h"
#include "platform/drives/FolderIdentity.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace vellora {

namespace {

using ValidationError = SyncConfigurationValidator::ValidationError;

/// ": /media/u/Drive." ending the sentence that names the folder.
std::string namingFolder(const std::string& path)
{
    // Supplies the period as well, so the sentence before it is written without one and the text
    // after it begins with a space.
    return path.empty() ? "." : ": " + folderAsWritten(path) + ".";
}

/// What to do about a folder that is not there: connect its drive, or find where it went.
std::string whatToDoAboutMissing(const std::string& path, const std::string& alternative)
{
    // A path that names a drive gets the advice to connect it; for others the folder itself must
    // have gone.
    if (!driveNameIn(path).empty())
        return " Connect the external drive or choose " + alternative + ".";
    return " It was moved, renamed or deleted: choose it where it is now, or choose " + alternative + ".";
}

std::string messageFor(ValidationError::Case errorCase, const std::string& path)
{
    switch (errorCase) {
    case ValidationError::Case::localDestinationUnavailable:
        return "The local destination folder is not available" + namingFolder(path)
            + whatToDoAboutMissing(path, "another destination");
    case ValidationError::Case::sameSourceAndDestination:
        return "Source and local destination must be different folders.";
    case ValidationError::Case::destinationInsideSource:
        return "The local destination cannot be inside the source folder.";
    case ValidationError::Case::sourceInsideDestination:
        return "The source cannot be inside the local destination because synchronization could delete unrelated "
               "destination files.";
    case ValidationError::Case::missingRemoteAccount:
        return "Remote destination requires a hostname and a username.";
    case ValidationError::Case::incompleteRemoteDestination:
        return "Remote destination requires a name and a folder path.";
    case ValidationError::Case::invalidRemotePort:
        return "SSH port must be between 1 and 65535.";
    case ValidationError::Case::invalidRemotePath:
        return "Remote destination folder must be an absolute path beginning with /.";
    case ValidationError::Case::invalidRemoteUsername:
        return "Remote username contains unsupported characters.";
    case ValidationError::Case::invalidRemoteHostname:
        return "Remote hostname is invalid. Use a DNS name, .local name, or IPv4 address.";
    case ValidationError::Case::invalidSSHKeyPath:
        return "SSH private-key path is invalid.";
    case ValidationError::Case::sourceUnavailable:
        return "The source folder is not available" + namingFolder(path)
            + whatToDoAboutMissing(path, "another source folder");
    case ValidationError::Case::folderPathNotAbsolute:
        return "Folder paths must be absolute, beginning with /" + namingFolder(path) + " Choose the folder again.";
    case ValidationError::Case::sourceIsEmpty:
        return "The source folder holds no files" + namingFolder(path)
            + " A synchronization would delete every file at the destination. Connect the drive that holds your "
              "library or choose another source folder; to empty the destination on purpose, run "
              "\"vellora-sync-cli sync --allow-mass-delete\".";
    case ValidationError::Case::destinationHoldsPersonalFiles:
        return "The local destination cannot be the top of the file system, a system folder, or your home folder or "
               "one that holds it"
            + namingFolder(path)
            + " A synchronization would set aside everything there that is not in the library. Choose a folder of "
              "its own for the copy, such as one on an external drive.";
    }
    // Each enumerator returns above; this is reached only by a value outside the enumeration.
    return {};
}

/// Whether `prefix` equals the beginning of `components`, component by component.
bool startsWith(const std::vector<std::string>& components, const std::vector<std::string>& prefix)
{
    // The size test must come first, since std::equal reads as many elements of `components` as
    // `prefix` has. Whole components are compared: "/data/Photos2" does not start with
    // "/data/Photos", though its text does. Equal lists count as a prefix too, and names differing
    // only in case count as equal.
    return prefix.size() <= components.size()
        && std::equal(prefix.begin(), prefix.end(), components.begin(), componentsEqualIgnoringCase);
}

bool isBlankAfterTrimming(const std::string& text)
{
    return trimmed(text).empty();
}

bool isPresentAndNotBlank(const std::optional<std::string>& text)
{
    // A missing, an empty and an all-blank text are treated alike.
    return text && !isBlankAfterTrimming(*text);
}

/// Folders a mirror must never be: what it does not find in the library it removes or sets aside.
constexpr const char* kSystemFolders[] = {"/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64",
    "/media", "/mnt", "/opt", "/proc", "/root", "/run", "/sbin", "/srv", "/sys", "/tmp", "/usr", "/var"};

/// Folders a mirror must neither be nor hold: the user's home, settings and keys.
std::vector<std::string> personalFolders(const SyncConfiguration& configuration)
{
    // validateLocal() refuses a destination that equals or holds one of these. With the key at
    // "/data/keys/id", "/data/keys" is added, which rules out "/data/keys" and "/data" as
    // destinations. A key path that is not absolute adds nothing.
    std::vector<std::string> folders{
        homeDirectory().string(), (homeDirectory() / ".ssh").string(), applicationConfigurationDirectory().string()};
    if (configuration.sshKeyPath.starts_with('/'))
        folders.push_back(std::filesystem::path(configuration.sshKeyPath).parent_path().string());
    return folders;
}

[[noreturn]] void fail(ValidationError::Case errorCase, std::string path = {})
{
    throw ValidationError(errorCase, std::move(path));
}

} // namespace

// The message is built from m_path because `path` has been moved from by then; this needs m_path
// to stay declared before m_message.
SyncConfigurationValidator::ValidationError::ValidationError(Case errorCase, std::string path)
    : m_case(errorCase)
    , m_path(std::move(path))
    , m_message(messageFor(errorCase, m_path))
{
}

bool SyncConfigurationValidator::defaultDirectoryExists(const std::string& path)
{
    // stat() follows links, so a link to a directory counts and a dangling one does not. A failure
    // of any kind, such as a parent folder that may not be searched, reads as no directory.
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

SyncConfigurationValidator::SyncConfigurationValidator(DirectoryExists directoryExists)
    : m_directoryExists(std::move(directoryExists))
{
}

void SyncConfigurationValidator::validate(const SyncConfiguration& configuration) const
{
    if (configuration.destination.kind == DestinationKind::local)
        validateLocal(configuration);
    else
        validateRemote(configuration);
}

void SyncConfigurationValidator::validateForRun(const SyncConfiguration& configuration) const
{
    // Runs first, so a bad destination or two overlapping folders are reported before a missing
    // source.
    validate(configuration);
    validateSourceInPlace(configuration);
}

void SyncConfigurationValidator::validateFoldersInPlace(const SyncConfiguration& configuration) const
{
    // Here the source comes first, and a remote destination's fields are not looked at.
    validateSourceInPlace(configuration);
    if (configuration.destination.kind == DestinationKind::local)
        validateLocal(configuration);
}

void SyncConfigurationValidator::validateSourceInPlace(const SyncConfiguration& configuration) const
{
    const std::string& sourcePath = configuration.sourcePath;
    // Also catches a source that was never chosen: validateLocal() lets an empty path pass, and it
    // ends here as folderPathNotAbsolute.
    if (!sourcePath.starts_with('/'))
        fail(ValidationError::Case::folderPathNotAbsolute, sourcePath);
    if (!isFolderInPlace(sourcePath, configuration.sourceVolume))
        fail(ValidationError::Case::sourceUnavailable, sourcePath);
}

bool SyncConfigurationValidator::isDestinationAvailable(const DestinationProfile& destination) const
{
    // The server is not contacted; true only means that there is no local folder to miss.
    if (destination.kind == DestinationKind::remote)
        return true;
    return !destination.path.empty() && isFolderInPlace(destination.path, destination.volume);
}

bool SyncConfigurationValidator::isFolderInPlace(
    const std::string& folder, const std::optional<VolumeIdentity>& volume) const
{
    if (!m_directoryExists(folder))
        return false;
    // Without a record there is no drive to compare with. An unmounted drive can leave its empty
    // directory behind, and filling that would write to the disk underneath.
    if (!volume)
        return !looksLikeLeftBehindMountPoint(folder);
    const auto current = VolumeIdentity::ofFolder(folder);
    // With a record, a folder whose volume cannot be identified is not in place. If drive A was
    // recorded for "/media/u/Photos" and drive B is mounted there now, the directory exists but
    // the answer is false.
    return current && current->isSameVolume(*volume);
}

void SyncConfigurationValidator::validateLocal(const SyncConfiguration& configuration) const
{
    const std::string& destinationPath = configuration.destination.path;
    // Must precede the loop below, which skips empty paths.
    if (destinationPath.empty())
        fail(ValidationError::Case::localDestinationUnavailable);
    // A relative path would be read against whatever folder the application started in, and one
    // beginning with "-" as an option of rsync.
    for (const std::string* path : {&configuration.sourcePath, &destinationPath})
        if (!path->empty() && !path->starts_with('/'))
            fail(ValidationError::Case::folderPathNotAbsolute, *path);

    // Links are resolved before comparing, so a folder reached through a link is judged by where
    // it really is.
    const auto source = resolvedPathComponents(configuration.sourcePath);
    const auto destination = resolvedPathComponents(destinationPath);
    // System folders are refused only on an exact match: "/media" is, "/media/u/Drive" is not.
    // They are resolved too, since on many systems "/bin" is itself a link. Personal folders are
    // tested the other way round, for lying in the destination: with the home "/home/u", the
    // destination "/home/u" is refused and "/home/u/Backup" passes this test.
    if (destination.size() == 1
        || std::ranges::any_of(
            kSystemFolders, [&](const char* folder) { return resolvedPathComponents(folder) == destination; })
        || std::ranges::any_of(personalFolders(configuration),
            [&](const std::string& folder) { return startsWith(resolvedPathComponents(folder), destination); }))
        fail(ValidationError::Case::destinationHoldsPersonalFiles, destinationPath);

    // The sizes tell the three cases apart, as a prefix of equal length is the same folder. For
    // the source "/data/a", the destination "/data/a" is the same, "/data/a/b" lies inside the
    // source, and "/data" holds it.
    if (source.size() == destination.size() && startsWith(destination, source))
        fail(ValidationError::Case::sameSourceAndDestination);
    if (source.size() < destination.size() && startsWith(destination, source))
        fail(ValidationError::Case::destinationInsideSource);
    if (destination.size() < source.size() && startsWith(source, destination))
        fail(ValidationError::Case::sourceInsideDestination);

    // The same folder can be reached by paths that share nothing: bind mounts, a share mounted
    // twice. The file system's own identity of each folder decides.
    const auto mounts = MountTable::read();
    const auto sourceIdentity = FolderIdentity::of(configuration.sourcePath, mounts);
    const auto destinationIdentity = FolderIdentity::of(destinationPath, mounts);
    // When either folder has no identity, for instance because it does not exist, the comparison
    // of paths above stands alone.
    if (sourceIdentity && destinationIdentity) {
        const bool destinationBelow = destinationIdentity->isReachableBelow(configuration.sourcePath, mounts);
        const bool sourceBelow = sourceIdentity->isReachableBelow(destinationPath, mounts);
        // Two folders that are each reachable below the other are one and the same. This has to be
        // tested before the single directions, or it would be reported as a destination inside the
        // source.
        if (destinationBelow && sourceBelow)
            fail(ValidationError::Case::sameSourceAndDestination);
        if (destinationBelow)
            fail(ValidationError::Case::destinationInsideSource);
        if (sourceBelow)
            fail(ValidationError::Case::sourceInsideDestination);
    }

    // Comes last, so a destination that overlaps the source is named as such even while its drive
    // is away.
    if (!isFolderInPlace(destinationPath, configuration.destination.volume))
        fail(ValidationError::Case::localDestinationUnavailable, destinationPath);
}

void SyncConfigurationValidator::validateRemoteAccount(const DestinationProfile& destination)
{
    // Both optionals are dereferenced below, so their presence has to be settled here.
    if (!isPresentAndNotBlank(destination.host) || !isPresentAndNotBlank(destination.user))
        fail(ValidationError::Case::missingRemoteAccount);
    if (!SSHInvocation::isValidUsername(*destination.user))
        fail(ValidationError::Case::invalidRemoteUsername);
    if (!SSHInvocation::isValidHostname(*destination.host))
        fail(ValidationError::Case::invalidRemoteHostname);
}

void SyncConfigurationValidator::validateRemote(const SyncConfiguration& configuration)
{
    const DestinationProfile& destination = configuration.destination;
    validateRemoteAccount(destination);
    // A blank path is reported as incomplete here, before the test for a leading "/" could call it
    // invalid.
    if (isBlankAfterTrimming(destination.name) || isBlankAfterTrimming(destination.path))
        fail(ValidationError::Case::incompleteRemoteDestination);

    const auto port = destination.effectivePort();
    // Both ends are allowed: 1 and 65535 pass, 0 and 65536 do not.
    if (port < 1 || port > 65535)
        fail(ValidationError::Case::invalidRemotePort);

    if (!destination.path.starts_with('/'))
        fail(ValidationError::Case::invalidRemotePath);

    // The command is built only to have its arguments checked, and the result is dropped. The port
    // has passed its range check by now, so a refusal is put down to the key path.
    try {
        SSHInvocation::rsyncShellCommand(configuration.sshKeyPath, port);
    } catch (const SSHInvocation::ValidationError&) {
        fail(ValidationError::Case::invalidSSHKeyPath);
    }
}

} // namespace vellora
