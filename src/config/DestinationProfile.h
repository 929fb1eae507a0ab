#pragma once

#include "DestinationKind.h"
#include "platform/drives/VolumeIdentity.h"
#include "platform/text/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellora {

/// One destination of a synchronization: a local folder or a folder on an SSH server.
struct DestinationProfile {
    Uuid id;
    std::string name;
    DestinationKind kind = DestinationKind::local;
    std::optional<std::string> user;
    std::optional<std::string> host;
    std::optional<std::int64_t> port;
    std::string path;
    /// For a local folder: the file system it was chosen on; none for a remote one, and for a
    /// folder chosen before volumes were remembered.
    std::optional<VolumeIdentity> volume;
    /// How many days a synchronization's deleted and replaced files are kept at the
    /// destination: 0 keeps none; none means the default (90).
    std::optional<std::int64_t> keptVersionDays;
    /// In how many synchronizations every file at the destination is verified by content, a
    /// slice in each: 0 verifies none; none means the default (30).
    std::optional<std::int64_t> scrubRuns;

    /// The SSH port: `port` when present, otherwise 22.
    std::int64_t effectivePort() const { return port.value_or(22); }

    /// What the main window shows for the destination: the local path, "user@host:path" for a
    /// remote profile whose user and host are valid, otherwise the empty string.
    std::string locationDescription() const;

    /// The last argument of every rsync run: the path of a local profile, the remote target of a
    /// remote one. Throws SyncConfigurationValidator::ValidationError for a remote profile whose
    /// user or host is missing or invalid.
    std::string rsyncTarget() const;

    /// The placeholder that stands for a destination not chosen yet.
    static const DestinationProfile& defaultDestination();

    friend bool operator==(const DestinationProfile&, const DestinationProfile&) = default;
};

} // namespace vellora
