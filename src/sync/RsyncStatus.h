#pragma once

#include "engine/RsyncVersionInfo.h"
#include "engine/SyncEngine.h"

#include <optional>
#include <string>

namespace vellora {

/// The state of the packaged rsync.
struct LocalRsyncStatus {
    enum class Case { available, tooOld, missingIconv, checking, unavailable };

    Case status = Case::checking;
    /// Present for available, tooOld and missingIconv.
    std::optional<RsyncVersionInfo> info;

    static LocalRsyncStatus available(RsyncVersionInfo info) { return {Case::available, std::move(info)}; }
    static LocalRsyncStatus tooOld(RsyncVersionInfo info) { return {Case::tooOld, std::move(info)}; }
    static LocalRsyncStatus missingIconv(RsyncVersionInfo info) { return {Case::missingIconv, std::move(info)}; }
    static LocalRsyncStatus checking() { return {Case::checking, std::nullopt}; }
    static LocalRsyncStatus unavailable() { return {Case::unavailable, std::nullopt}; }

    /// Judges a version read against the local requirements.
    static LocalRsyncStatus judging(const RsyncVersionInfo& info);
    /// Reads the packaged rsync's version through `engine` and judges it; unavailable when it
    /// cannot be read.
    static LocalRsyncStatus readThrough(const SyncEngine& engine);

    /// Whether rsync cannot run the synchronizations: too old, without iconv, or missing.
    bool isProblem() const;
    /// "Local   rsync  version 3.2.7  protocol version 31"; eight characters wide before the
    /// version, as RemoteRsyncStatus's, so the two lines align in a monospaced font.
    std::string text() const;

    friend bool operator==(const LocalRsyncStatus&, const LocalRsyncStatus&) = default;
};

/// The state of the current destination's server rsync.
struct RemoteRsyncStatus {
    enum class Case { checking, available, failed, notApplicable };

    Case status = Case::notApplicable;
    std::string destinationName;
    /// Present for available.
    std::optional<RsyncVersionInfo> info;
    /// The error's text, for failed.
    std::string message;

    static RemoteRsyncStatus checking(std::string name) { return {Case::checking, std::move(name), {}, {}}; }
    static RemoteRsyncStatus available(std::string name, RsyncVersionInfo info)
    {
        return {Case::available, std::move(name), std::move(info), {}};
    }
    static RemoteRsyncStatus failed(std::string name, std::string message)
    {
        return {Case::failed, std::move(name), std::nullopt, std::move(message)};
    }
    static RemoteRsyncStatus notApplicable() { return {}; }

    /// "Remote  rsync  version 3.2.7  protocol version 31 · NAS"; none for a local destination.
    std::optional<std::string> text() const;
    /// Why it failed, or what the status is about.
    std::string help() const;

    friend bool operator==(const RemoteRsyncStatus&, const RemoteRsyncStatus&) = default;
};

} // namespace vellora
