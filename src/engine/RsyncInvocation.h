#pragma once

#include "config/SyncConfiguration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellora::RsyncInvocation {

/// The index file that travels with the library; only the two index runs touch it at the
/// destination.
inline constexpr const char* libraryIndexFileName = "library.json";

/// Checks user, host and key path of a remote destination; a local one always passes.
/// Throws SyncEngineError(InvalidRemoteConfiguration).
void validateRemoteConfiguration(const SyncConfiguration& configuration);

/// The mirror of the source into the destination, as a dry run (preview, verification) or a
/// real one, which deletes at most `maximumDeletions` files and folders when given. Throws
/// SSHInvocation::ValidationError when a remote target cannot be built.
std::vector<std::string> mirrorArguments(
    const SyncConfiguration& configuration, bool dryRun, std::optional<std::int64_t> maximumDeletions = std::nullopt);

/// The name of the temporary files a library.json is written through: "." and the name, a
/// dot and six characters. A killed write leaves one behind; the mirror never carries it.
inline constexpr const char* temporaryIndexFilePattern = ".library.json.??????";

/// Mirrors the empty folder `emptyFolder` with only the top-level index included: removes the
/// destination's library.json and nothing else.
std::vector<std::string> indexInvalidationArguments(
    const SyncConfiguration& configuration, const std::string& emptyFolder);

/// Copies the source's library.json to the top of the destination.
std::vector<std::string> indexPublicationArguments(const SyncConfiguration& configuration);

/// The arguments of /usr/bin/ssh that run "rsync --version" on the destination's server.
std::vector<std::string> remoteVersionCheckArguments(const SyncConfiguration& configuration);

} // namespace vellora::RsyncInvocation
