#pragma once

#include "DestinationProfile.h"
#include "SettingsSave.h"
#include "platform/settings/SettingsStore.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vellora {

/// A synchronization that ended completed and verified: when (seconds since 1970, UTC), and
/// the files and bytes the destination then mirrored.
struct VerifiedSync {
    std::int64_t time = 0;
    std::int64_t fileCount = 0;
    std::int64_t byteCount = 0;

    friend bool operator==(const VerifiedSync&, const VerifiedSync&) = default;
};

/// A contents verification that ran to its end: when, and how many files it compared.
struct ContentsVerification {
    std::int64_t time = 0;
    std::int64_t fileCount = 0;

    friend bool operator==(const ContentsVerification&, const ContentsVerification&) = default;
};

/// What is known of one destination's synchronizations: the last verified one, and the time of
/// a later one that ended with differences left, until a verified one follows.
struct DestinationHistory {
    std::optional<VerifiedSync> lastVerified;
    std::optional<std::int64_t> unverifiedSince;
    /// The files the destination is expected to keep: the most any verified synchronization left
    /// it with since one that was explicitly allowed to delete most of it. A run that would leave
    /// less than half of it is a mass deletion, however it got there.
    std::optional<std::int64_t> referenceFileCount;
    std::optional<ContentsVerification> lastContentsVerification;
    /// How many slices synchronizations have verified by content, which says whose turn is next.
    std::optional<std::int64_t> scrubbedSlices;

    /// referenceFileCount, or for a history written before it, the last verified file count.
    std::optional<std::int64_t> expectedFileCount() const
    {
        return referenceFileCount ? referenceFileCount
                                  : (lastVerified ? std::optional(lastVerified->fileCount) : std::nullopt);
    }

    friend bool operator==(const DestinationHistory&, const DestinationHistory&) = default;
};

/// The time now, as the history keeps it.
std::int64_t secondsSinceEpoch();

/// Every destination's history, by historyKey.
using SyncHistory = std::map<std::string, DestinationHistory>;

/// What a destination's history is kept under: a remote location's id, which stays while it is
/// saved, and a local folder's path, which choosing it again gives a new id.
std::string historyKey(const DestinationProfile& destination);

/// Keeps the synchronization history as one JSON object under one settings key, beside the
/// configuration; earlier versions never read it.
class SyncHistoryStore {
public:
    static constexpr const char* kDefaultKey = "VelloraSync.SyncHistory";

    explicit SyncHistoryStore(SettingsStore settings = SettingsStore::standard(), std::string key = kDefaultKey);

    /// The stored history; empty when nothing usable is stored. Entries of another shape are
    /// left out one by one. Never writes.
    SyncHistory load() const;

    /// Replaces the stored history, keeping a stored file that could not be read aside first.
    SettingsSave save(const SyncHistory& history) const;

    const SettingsStore& settings() const { return m_settings; }

private:
    SettingsStore m_settings;
    std::string m_key;
};

} // namespace vellora
