#pragma once

#include "DamagedFiles.h"
#include "SummaryRows.h"
#include "config/SyncConfiguration.h"
#include "config/SyncConfigurationValidator.h"
#include "engine/ConfirmedDeletions.h"
#include "engine/MassDeletion.h"
#include "engine/SyncPreview.h"
#include "engine/TransferSize.h"
#include "platform/drives/VolumeIdentity.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

/// Where the source and a local destination are mounted: a mount that changes none of it
/// leaves a check's results standing.
struct FolderPlaces {
    std::optional<VolumeIdentity> source;
    std::optional<VolumeIdentity> destination;
    bool destinationAvailable = false;

    /// Where the folders of `configuration` are mounted now.
    static FolderPlaces of(const SyncConfiguration& configuration, const SyncConfigurationValidator& validator);

    friend bool operator==(const FolderPlaces&, const FolderPlaces&) = default;
};

/// What a successful check found, kept or dropped whole: a synchronization carries out exactly
/// this, for exactly the folders it looked at.
struct CheckResult {
    SyncConfiguration configuration;
    FolderPlaces places;
    SyncPreview preview;
    /// The bytes the preview's files write and its deletions free.
    TransferSize transferSize;
    /// The files the source held, which a verified synchronization mirrors.
    std::int64_t sourceFileCount = 0;
    /// Set when the preview deletes most of the destination.
    std::optional<MassDeletion> massDeletion;
    /// The deletions the user is shown: the mirror makes these and no others.
    std::shared_ptr<const ConfirmedDeletions> deletions;
    std::int64_t onlineOnlyModifiedFileCount = 0;
    /// Set for a drive that stores some names under look-alikes.
    std::optional<LookAlikeNames> lookAlikeNames;
    /// The modified files whose source looks damaged: a synchronization keeps their copies.
    std::vector<DamagedFile> damagedSources;

    /// Whether a synchronization of `current` is the one this check previewed: the same
    /// source, reached the same way into the same destination folder.
    bool describes(const SyncConfiguration& current) const;

    /// What a synchronization carries out: the preview, without the damaged sources unless
    /// they are copied all the same.
    SyncPreview carriedOut(bool copiesDamagedSources) const;
};

} // namespace vellora
