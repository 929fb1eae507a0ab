#pragma once

#include "RsyncVersion.h"

#include <cstdint>
#include <exception>
#include <string>
#include <variant>
#include <vector>

namespace vellora {

/// Every failure of an engine operation. A stop requested by the user is no failure: it ends an
/// operation with Cancelled.
class SyncEngineError : public std::exception {
public:
    /// `location` is "local" or "remote".
    struct InvalidRsyncVersion {
        std::string location;
        bool operator==(const InvalidRsyncVersion&) const = default;
    };
    struct RsyncTooOld {
        std::string location;
        RsyncVersion found;
        RsyncVersion required;
        bool operator==(const RsyncTooOld&) const = default;
    };
    struct RsyncMissingIconv {
        std::string location;
        bool operator==(const RsyncMissingIconv&) const = default;
    };
    struct RemoteRsyncUnavailable {
        std::string details;
        bool operator==(const RemoteRsyncUnavailable&) const = default;
    };
    struct InvalidRemoteConfiguration {
        std::string message;
        bool operator==(const InvalidRemoteConfiguration&) const = default;
    };
    struct RsyncFailed {
        std::int32_t exitCode = 0;
        std::string details;
        bool operator==(const RsyncFailed&) const = default;
    };
    struct RsyncNotFound {
        bool operator==(const RsyncNotFound&) const = default;
    };
    /// The mirror reached the number of deletions its check announced (rsync's exit status 25),
    /// or would delete paths the check did not show: the first of them.
    struct SourceChangedSinceCheck {
        std::vector<std::string> unconfirmedPaths;
        bool operator==(const SourceChangedSinceCheck&) const = default;
    };

    /// The files to write would not fit: `neededBytes` net of what the deletions free,
    /// `freeBytes` as the destination's file system reports it.
    struct NotEnoughSpace {
        std::int64_t neededBytes = 0;
        std::int64_t freeBytes = 0;
        std::string destinationName;
        /// What the kept versions of deleted files take there, when some are kept.
        std::int64_t keptVersionBytes = 0;
        bool operator==(const NotEnoughSpace&) const = default;
    };

    /// The destination's versions folder is a link to another place: what is kept there would be
    /// written, listed and removed outside the destination.
    struct KeptVersionsElsewhere {
        bool operator==(const KeptVersionsElsewhere&) const = default;
    };
    /// The destination's drive went away while a run wrote to it.
    struct DestinationRemoved {
        std::string destinationName;
        bool operator==(const DestinationRemoved&) const = default;
    };

    using Reason = std::variant<InvalidRsyncVersion, RsyncTooOld, RsyncMissingIconv, RemoteRsyncUnavailable,
        InvalidRemoteConfiguration, RsyncFailed, RsyncNotFound, SourceChangedSinceCheck, NotEnoughSpace,
        KeptVersionsElsewhere, DestinationRemoved>;

    explicit SyncEngineError(Reason reason);

    const Reason& reason() const { return m_reason; }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(m_reason); }

    /// The one user-facing message of the case.
    const std::string& message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

    friend bool operator==(const SyncEngineError& a, const SyncEngineError& b) { return a.m_reason == b.m_reason; }

private:
    Reason m_reason;
    std::string m_message;
};

} // namespace vellora
