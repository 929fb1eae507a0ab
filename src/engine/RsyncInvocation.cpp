/*
 * Builds the argument lists of the rsync and ssh commands a synchronization needs; running them is
 * left to the caller. An rsync list holds its options and filters first, then the ssh transport
 * when the destination is remote, and ends with its paths. The order of filters matters, because
 * rsync obeys the first one that matches. What the mirror leaves out is written twice, as tests on
 * a name and as filters in mirrorArguments, and the two must change together.
 */
#include "RsyncInvocation.h"

#include "ExternalPrograms.h"
#include "KeptVersions.h"
#include "StoredNames.h"
#include "SyncEngineError.h"
#include "config/SSHInvocation.h"
#include "config/SyncConfigurationValidator.h"
#include "library/LocalLibraryManifest.h"
#include "platform/files/AtomicFile.h"

#include <filesystem>
#include <fnmatch.h>

namespace vellora::RsyncInvocation {

namespace {

bool isRemote(const SyncConfiguration& configuration)
{
    return configuration.destination.kind == DestinationKind::remote;
}

void appendRemoteTransport(const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath,
    std::vector<std::string>& arguments)
{
    // A local destination gets neither a shell nor a timeout, so callers need not ask which kind
    // they have.
    if (!isRemote(configuration))
        return;
    // rsync gives up after 30 seconds in which no data moves, so a dead connection ends the run
    // instead of holding it forever.
    arguments.emplace_back("--timeout=30");
    arguments.emplace_back("-e");
    // The whole ssh command is one argument after "-e"; rsync splits it into words itself.
    arguments.push_back(SSHInvocation::rsyncShellCommand(
        configuration.sshKeyPath, configuration.destination.effectivePort(), sharedControlPath));
}

/// The arguments of /usr/bin/ssh that log in to the destination's server, up to its user and host.
std::vector<std::string> sshLoginArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath, bool isMaster)
{
    const DestinationProfile& destination = configuration.destination;
    std::vector<std::string> arguments{
        "-i", configuration.sshKeyPath, "-p", std::to_string(destination.effectivePort())};
    const auto options = SSHInvocation::connectionOptions(sharedControlPath, isMaster);
    arguments.insert(arguments.end(), options.begin(), options.end());
    // ssh takes the first argument that is no option as the host and what follows as the command
    // to run, so the options have to be complete before this one.
    arguments.push_back(destination.user.value_or("") + "@" + destination.host.value_or(""));
    return arguments;
}

/// The arguments of /usr/bin/ssh that run one command on the destination's server.
std::vector<std::string> sshArgumentsRunning(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath, std::string command)
{
    std::vector<std::string> arguments = sshLoginArguments(configuration, sharedControlPath, false);
    // ssh hands the command to the server's shell, which reads it again: whoever builds it must
    // have quoted its paths already.
    arguments.push_back(std::move(command));
    return arguments;
}

/// What a run copies besides names, bytes and times ("-a" keeps everything Linux has), with the
/// letters of a verbose run first. FAT keeps times to 2 seconds, and some exFAT drivers do too.
std::vector<std::string> attributeArguments(FileSystemFamily destination, const std::string& verbose)
{
    // The letters are joined to the verbose ones: for NTFS "v" gives "-rltv" and an empty string
    // "-rlt". FAT and exFAT get no "l", so links are not copied there, and neither they nor NTFS
    // are asked for owners, groups or permissions.
    switch (destination) {
    case FileSystemFamily::fat:
    case FileSystemFamily::exfat:
        // Times up to one second apart count as equal. A file changed at second 7 may be stored as
        // 6 or 8; without the window it would look modified at every run.
        return {"-rt" + verbose, "--modify-window=1"};
    case FileSystemFamily::ntfs:
        return {"-rlt" + verbose};
    case FileSystemFamily::keepsLinuxAttributes:
        break;
    }
    return {"-a" + verbose};
}

/// How a run reads the view of the source under stored names: its links into the source are
/// copied as the files they point at.
void appendStoredNameViewReading(std::vector<std::string>& arguments)
{
    // The view's links lead out of the view, which is what rsync calls unsafe, so this option
    // turns them into files. The second argument silences rsync's remark about each such link,
    // which would otherwise mix with the item lines.
    arguments.insert(arguments.end(), {"--copy-unsafe-links", "--info=symsafe0"});
}

/// The destination's versions folder as rsync's last argument.
std::string keptVersionsTarget(const SyncConfiguration& configuration)
{
    // The result ends in exactly one added "/" whether or not the target had its own;
    // keptVersionsListArguments relies on that when it cuts the last character.
    std::string target = configuration.destination.rsyncTarget();
    if (!target.ends_with('/'))
        target += '/';
    return target + KeptVersions::folderName + "/";
}

/// `command` run on the destination folder as "$p", or on its nearest existing parent: before the
/// first synchronization the folder does not exist yet, and rsync makes it in that parent.
std::string onNearestExistingFolder(const SyncConfiguration& configuration, const std::string& command)
{
    // For /mnt/a/b where only /mnt exists, p becomes /mnt/a and then /mnt, and the command runs on
    // that. The test for "/" makes sure the loop ends. The path is quoted once for the assignment,
    // and "$p" stays in double quotes so that blanks in it do no harm.
    return "p=" + SSHInvocation::quoteForRemoteShell(configuration.destination.path)
        + "; while [ ! -e \"$p\" ] && [ \"$p\" != / ]; do p=$(dirname -- \"$p\"); done; " + command;
}

} // namespace

bool isSystemClutter(std::string_view name)
{
    // Judges the bare name, at any depth; these are the same four patterns mirrorArguments
    // excludes without a leading "/".
    return name == ".DS_Store" || name == ".Spotlight-V100" || name == ".Trashes" || name.starts_with("._");
}

bool isTopLevelIndexFile(const std::string& name)
{
    // Also matches the temporary names the index has while it is being written, by the glob that
    // mirrorArguments excludes. With FNM_PERIOD a leading dot must stand in the glob itself; a
    // wildcard does not match it.
    return name == LocalLibraryManifest::fileName
        || ::fnmatch(temporaryFileGlob(LocalLibraryManifest::fileName).c_str(), name.c_str(), FNM_PERIOD) == 0;
}

bool isLeftOutOfTheMirror(const std::string& name, bool atTop, FileSystemFamily destination)
{
    if (isSystemClutter(name))
        return true;
    // These names are special only at the top: a folder deeper down with the name of the versions
    // folder is mirrored like any other. The file of stored names counts only where names are
    // mapped; elsewhere it is an ordinary file. Paths in MirrorOptions' leftOut are not considered
    // here.
    return atTop
        && (isTopLevelIndexFile(name) || name == KeptVersions::folderName
            || (StoredNames::mapsNames(destination) && name == storedNamesFileName));
}

void validateRemoteConfiguration(const SyncConfiguration& configuration)
{
    if (!isRemote(configuration))
        return;
    // Callers of the engine get its own error type with the validator's message, and need not know
    // the validator's.
    try {
        SyncConfigurationValidator::validateRemote(configuration);
    } catch (const SyncConfigurationValidator::ValidationError& error) {
        throw SyncEngineError(SyncEngineError::InvalidRemoteConfiguration{error.message()});
    }
}

// Makes a filter pattern that matches one path and nothing else. The path a\b stays as it is after
// the leading slash, giving /a\b, while a[1]\b becomes /a\[1]\\b, because the bracket makes rsync
// read backslashes as escapes.
std::string exactPathPattern(const std::string& relative)
{
    // rsync reads a backslash as an escape only in a pattern that holds a wildcard character.
    const bool hasWildcards = relative.find_first_of("*?[") != std::string::npos;
    // The leading slash ties the pattern to the top of the transfer: "a.txt" then leaves out that
    // file but not x/a.txt.
    std::string pattern = "/";
    for (const char character : relative) {
        if (hasWildcards && std::string_view("*?[\\").find(character) != std::string_view::npos)
            pattern += '\\';
        pattern += character;
    }
    return pattern;
}

std::vector<std::string> mirrorArguments(const SyncConfiguration& configuration, const MirrorOptions& options)
{
    // The names are bound by position, so a field added to MirrorOptions or moved within it has to
    // be added or moved here as well.
    const auto& [dryRun, maximumDeletions, sharedControlPath, destination, keptVersionsRun, leftOut] = options;
    std::vector<std::string> arguments = attributeArguments(destination, "v");
    // "--delete" removes what the source no longer has, and "--delete-excluded" also what the
    // filters exclude. The second clears system clutter already at the destination, and it is why
    // whatever must stay there needs a "P" rule.
    arguments.insert(arguments.end(),
        {
            "--itemize-changes",
            "--delete",
            "--delete-excluded",
            ExternalPrograms::iconvArgument(),
            "--secluded-args",
        });
    // Protected as well as excluded: the mirror deletes what it excludes.
    for (const std::string& path : leftOut)
        arguments.insert(
            arguments.end(), {"--filter=P " + exactPathPattern(path), "--exclude=" + exactPathPattern(path)});
    // The clutter patterns have no leading slash and no "P" rule, so clutter is deleted at any
    // depth. The index and the versions folder are tied to the top and protected. Temporary index
    // files are excluded but not protected, so leftovers at the destination go.
    arguments.insert(arguments.end(),
        {
            "--exclude=.DS_Store",
            "--exclude=._*",
            "--exclude=.Spotlight-V100",
            "--exclude=.Trashes",
            std::string("--filter=P /") + LocalLibraryManifest::fileName,
            std::string("--exclude=/") + LocalLibraryManifest::fileName,
            "--exclude=/" + temporaryFileGlob(LocalLibraryManifest::fileName),
            std::string("--filter=P /") + KeptVersions::folderName,
            std::string("--exclude=/") + KeptVersions::folderName,
        });
    // rsync moves what it would replace or delete into the run's folder, keeping its relative
    // path: for a run R, a deleted a/b.txt ends up as a/b.txt below R. The relative folder is
    // taken from the destination. A dry run changes nothing and so keeps nothing.
    if (keptVersionsRun && !dryRun)
        arguments.insert(arguments.end(),
            {"--backup", std::string("--backup-dir=") + KeptVersions::folderName + "/" + *keptVersionsRun});
    // Only where names are mapped, as in isLeftOutOfTheMirror; elsewhere a source file of that
    // name is mirrored.
    if (StoredNames::mapsNames(destination)) {
        arguments.insert(arguments.end(),
            {std::string("--filter=P /") + storedNamesFileName, std::string("--exclude=/") + storedNamesFileName});
        appendStoredNameViewReading(arguments);
    }
    // Tests whether a limit is given, not whether it is above zero: a limit of 0 is passed on and
    // allows no deletion.
    if (maximumDeletions)
        arguments.push_back("--max-delete=" + std::to_string(*maximumDeletions));
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    // A dry run moves no bytes, so its lines carry no count; a real run's lines end in "|" and
    // one, the shape RsyncCompletedItemParser reads.
    if (dryRun) {
        arguments.insert(arguments.end(), {"--dry-run", "--out-format=%i|%n"});
    } else {
        // Without incremental recursion rsync knows the whole list before it starts, which gives
        // the overall progress a fixed total. Line buffering lets each finished item arrive at
        // once instead of in blocks.
        arguments.insert(
            arguments.end(), {"--out-format=%i|%n|%b", "--no-inc-recursive", "--outbuf=L", "--info=progress2"});
    }
    // Passed on as configured: a trailing slash makes rsync copy the folder's contents, and the
    // filters tied to the top above are written for that form.
    arguments.push_back(configuration.sourcePath);
    arguments.push_back(configuration.destination.rsyncTarget());
    return arguments;
}

std::vector<std::string> listedFilesArguments(const SyncConfiguration& configuration, const std::string& listFile,
    ListedFiles what, const std::optional<std::string>& sharedControlPath, FileSystemFamily destination,
    const std::optional<std::string>& keptVersionsRun)
{
    std::vector<std::string> arguments = attributeArguments(destination, "");
    // The names in the list end with a zero byte, so one that holds a line feed stays whole. They
    // are relative to the source folder and keep their folders at the destination.
    arguments.insert(arguments.end(),
        {"--itemize-changes", ExternalPrograms::iconvArgument(), "--secluded-args", "--files-from=" + listFile,
            "--from0"});
    // With checksums and a dry run, the lines name the files whose contents differ, even where
    // size and time agree, and nothing is written.
    if (what == ListedFiles::compareContents)
        arguments.insert(arguments.end(), {"--checksum", "--dry-run", "--out-format=%i|%n"});
    else
        // Replaced files go whatever their sizes and times say: they are known to differ.
        arguments.insert(arguments.end(), {"--ignore-times", "--out-format=%i|%n|%b", "--outbuf=L"});
    // A comparison replaces nothing, so only a replacing run puts the old copies aside.
    if (keptVersionsRun && what == ListedFiles::replace)
        arguments.insert(arguments.end(),
            {"--backup", std::string("--backup-dir=") + KeptVersions::folderName + "/" + *keptVersionsRun});
    // No filter for the file of stored names is needed here, since only listed files are sent.
    if (StoredNames::mapsNames(destination))
        appendStoredNameViewReading(arguments);
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    arguments.push_back(configuration.sourcePath);
    arguments.push_back(configuration.destination.rsyncTarget());
    return arguments;
}

std::vector<std::string> destinationFetchArguments(const SyncConfiguration& configuration, const std::string& listFile,
    const std::string& toFolder, const std::optional<std::string>& sharedControlPath)
{
    std::vector<std::string> arguments{"-t", ExternalPrograms::iconvArgument(), "--secluded-args",
        "--files-from=" + listFile, "--from0",
        // Asked for by name, a file without a copy there is simply not fetched.
        "--ignore-missing-args"};
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    std::string target = configuration.destination.rsyncTarget();
    // The slash makes the listed paths count from inside the destination folder; the one on the
    // next path marks it as a folder to fill.
    arguments.push_back(target.ends_with('/') ? target : target + "/");
    arguments.push_back(toFolder.ends_with('/') ? toFolder : toFolder + "/");
    return arguments;
}

std::vector<std::string> indexInvalidationArguments(const SyncConfiguration& configuration,
    const std::string& emptyFolder, const std::optional<std::string>& sharedControlPath, FileSystemFamily destination)
{
    std::vector<std::string> arguments = attributeArguments(destination, "");
    arguments.insert(arguments.end(),
        {
            "--delete",
            "--itemize-changes",
            ExternalPrograms::iconvArgument(),
            "--secluded-args",
            std::string("--include=/") + LocalLibraryManifest::fileName,
            "--exclude=/*",
            "--out-format=%i|%n|%b",
            "--outbuf=L",
        });
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    // With the slash, the empty folder's contents are compared with the destination's, so the
    // index there counts as no longer in the source.
    arguments.push_back(emptyFolder.ends_with('/') ? emptyFolder : emptyFolder + "/");
    arguments.push_back(configuration.destination.rsyncTarget());
    return arguments;
}

std::vector<std::string> indexPublicationArguments(const SyncConfiguration& configuration,
    const std::optional<std::string>& sharedControlPath, FileSystemFamily destination,
    const std::optional<StoredNameFiles>& storedNameFiles)
{
    std::vector<std::string> arguments = attributeArguments(destination, "");
    arguments.insert(arguments.end(),
        {
            "--itemize-changes",
            ExternalPrograms::iconvArgument(),
            "--secluded-args",
            "--out-format=%i|%n|%b",
            "--outbuf=L",
        });
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    // Where names are mapped, the index and the file of names are given as ready files and travel
    // in one run; otherwise the index is taken from the source folder. There is no "--delete", so
    // nothing else at the destination changes.
    if (storedNameFiles) {
        arguments.insert(arguments.end(), {storedNameFiles->index, storedNameFiles->names});
    } else {
        const auto sourceFolder = std::filesystem::path(configuration.sourcePath);
        // A path with a trailing slash has no file name, and its parent is the same folder without
        // the slash: /lib and /lib/ both lead to the index directly in /lib.
        const auto index = sourceFolder.has_filename() ? sourceFolder / LocalLibraryManifest::fileName
                                                       : sourceFolder.parent_path() / LocalLibraryManifest::fileName;
        arguments.push_back(index.string());
    }
    arguments.push_back(configuration.destination.rsyncTarget());
    return arguments;
}

std::vector<std::string> keptVersionsListArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath)
{
    // Plain numbers keep the sizes free of digit grouping and unit letters, so they can be read
    // back as integers.
    std::vector<std::string> arguments{
        "--list-only", "-r", "--no-human-readable", ExternalPrograms::iconvArgument(), "--secluded-args"};
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    // The folder itself, not its contents: a link there is listed as the link it is.
    const std::string target = keptVersionsTarget(configuration);
    // Cuts the slash that keptVersionsTarget ends with; with it, rsync would follow a link
    // standing there.
    arguments.push_back(target.substr(0, target.size() - 1));
    return arguments;
}

std::vector<std::string> restoreArguments(const SyncConfiguration& configuration, const std::string& run,
    const std::vector<std::string>& paths, const std::string& toFolder, bool overwrite, bool dryRun,
    const std::optional<std::string>& sharedControlPath)
{
    // A link kept in a run is never followed out of it, nor given back as a link.
    std::vector<std::string> arguments{"-a", "--no-links", "--itemize-changes", ExternalPrograms::iconvArgument(),
        "--secluded-args", std::string("--exclude=/") + storedNamesFileName,
        std::string("--exclude=/") + KeptVersions::recordFileName};
    // Files already in the target folder are then left as they are, whether or not they differ
    // from the kept ones.
    if (!overwrite)
        arguments.emplace_back("--ignore-existing");
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    // Both kinds of run print the same line shape, without a byte count, so a preview and a real
    // restore can be read alike.
    arguments.insert(arguments.end(), {dryRun ? "--dry-run" : "--outbuf=L", "--out-format=%i|%n"});
    // "/./" marks where the path kept at the destination starts (--relative).
    const std::string runFolder = keptVersionsTarget(configuration) + run + "/";
    // An empty list means the whole run, not nothing. The slash at the end gives back the run's
    // contents without a folder named after the run.
    if (paths.empty()) {
        arguments.push_back(runFolder);
    } else {
        // A path a/b.txt then arrives as a/b.txt below the target folder; without this option it
        // would arrive as b.txt, and two files of the same name from different folders would
        // collide.
        arguments.emplace_back("--relative");
        for (const std::string& path : paths)
            arguments.push_back(runFolder + "./" + path);
    }
    arguments.push_back(toFolder.ends_with('/') ? toFolder : toFolder + "/");
    return arguments;
}

std::vector<std::string> runRecordsFetchArguments(const SyncConfiguration& configuration, const std::string& toFolder,
    const std::vector<std::string>& runs, const std::optional<std::string>& sharedControlPath)
{
    const std::string versions = std::string("/") + KeptVersions::folderName + "/";
    // The stored names at the destination's top are asked for in any case, even when no runs are
    // given.
    std::vector<std::string> arguments{
        "-rt", ExternalPrograms::iconvArgument(), "--secluded-args", std::string("--include=/") + storedNamesFileName};
    // rsync does not enter an excluded folder, so every folder on the way to a record has to be
    // included too: first the versions folder, then each run's, then the two files in it.
    if (!runs.empty())
        arguments.push_back("--include=" + versions);
    // Run names hold only digits, "-" and a blank: nothing rsync reads as a wildcard.
    for (const std::string& run : runs)
        arguments.insert(arguments.end(),
            {"--include=" + versions + run + "/", "--include=" + versions + run + "/" + storedNamesFileName,
                "--include=" + versions + run + "/" + KeptVersions::recordFileName});
    // Has to come last: it drops whatever no include above has matched, the kept files themselves
    // among it.
    arguments.emplace_back("--exclude=*");
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    std::string target = configuration.destination.rsyncTarget();
    arguments.push_back(target.ends_with('/') ? target : target + "/");
    arguments.push_back(toFolder.ends_with('/') ? toFolder : toFolder + "/");
    return arguments;
}

std::vector<std::string> keptRunFilesArguments(const SyncConfiguration& configuration, const std::string& run,
    const std::vector<std::string>& files, const std::optional<std::string>& sharedControlPath)
{
    std::vector<std::string> arguments{"-t", ExternalPrograms::iconvArgument(), "--secluded-args"};
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    // Each file lands in the run's folder under its own file name, whatever folder it comes from
    // here.
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.push_back(keptVersionsTarget(configuration) + run + "/");
    return arguments;
}

std::vector<std::string> keptPathsRemovalArguments(const SyncConfiguration& configuration, const std::string& run,
    const std::vector<std::string>& paths, const std::optional<std::string>& sharedControlPath)
{
    // The bare path without user and host, because the command runs on the server itself.
    std::string folder = configuration.destination.path;
    if (!folder.ends_with('/'))
        folder += '/';
    // The removal runs only if the change of folder worked; without "&&" a missing run would have
    // the relative paths removed from the login folder instead. "--" keeps a path that begins with
    // "-" from being read as an option.
    std::string command = "cd -- " + SSHInvocation::quoteForRemoteShell(folder + KeptVersions::folderName + "/" + run)
        + " && rm -rf --";
    for (const std::string& path : paths)
        command += " " + SSHInvocation::quoteForRemoteShell(path);
    return sshArgumentsRunning(configuration, sharedControlPath, command);
}

std::vector<std::string> keptVersionsRemovalArguments(const SyncConfiguration& configuration,
    const std::string& emptyFolder, const std::vector<std::string>& runs,
    const std::optional<std::string>& sharedControlPath)
{
    std::vector<std::string> arguments{"-r", "--delete", ExternalPrograms::iconvArgument(), "--secluded-args"};
    for (const std::string& run : runs)
        arguments.push_back("--include=/" + run + "/***");
    // Runs not named above are excluded and therefore kept, again because "--delete-excluded" is
    // absent. With no runs given, nothing is removed.
    arguments.emplace_back("--exclude=*");
    appendRemoteTransport(configuration, sharedControlPath, arguments);
    arguments.push_back(emptyFolder.ends_with('/') ? emptyFolder : emptyFolder + "/");
    arguments.push_back(keptVersionsTarget(configuration));
    return arguments;
}

std::vector<std::string> sharedConnectionMasterArguments(
    const SyncConfiguration& configuration, const std::string& controlPath)
{
    // "-N" runs no command: this ssh only keeps the connection open. Other commands share it when
    // they are given the same control path.
    std::vector<std::string> arguments{"-N"};
    const auto login = sshLoginArguments(configuration, controlPath, true);
    arguments.insert(arguments.end(), login.begin(), login.end());
    return arguments;
}

std::vector<std::string> remoteVersionCheckArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath)
{
    return sshArgumentsRunning(configuration, sharedControlPath, "rsync --version");
}

std::vector<std::string> remoteFreeSpaceArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath)
{
    // "-P" keeps each file system on one line even when its device name is long, and "-k" gives
    // the sizes in units of 1024 bytes.
    return sshArgumentsRunning(
        configuration, sharedControlPath, onNearestExistingFolder(configuration, "df -Pk -- \"$p\""));
}

std::vector<std::string> remoteFileSystemArguments(
    const SyncConfiguration& configuration, const std::optional<std::string>& sharedControlPath)
{
    // "-f" asks about the file system that holds the path rather than the path itself, and "%T"
    // prints its type as a name.
    return sshArgumentsRunning(
        configuration, sharedControlPath, onNearestExistingFolder(configuration, "stat -f -c %T -- \"$p\""));
}

} // namespace vellora::RsyncInvocation
