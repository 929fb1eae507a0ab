/*
 * Turns the typed reason for a failed engine operation into the one English message shown for it.
 * The constructor stores the reason first and then builds the text from the stored copy, so the
 * text is made once per error. A visitor with one handler per kind of reason picks the wording,
 * and details are appended only where there are some.
 */
#include "SyncEngineError.h"

#include "RsyncFailureText.h"
#include "platform/text/ByteCount.h"

namespace vellora {

namespace {

// Merges several lambdas into one callable whose overloads std::visit chooses between by the type
// of the reason. The using declaration is needed because call operators inherited from different
// bases would otherwise be ambiguous.
template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Deduces the base classes from the lambdas in the braces, whose types cannot be spelled out.
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

/// The template, followed by one blank and the details when there are any.
std::string withDetails(const std::string& text, const std::string& details)
{
    return details.empty() ? text : text + " " + details;
}

std::string messageFor(const SyncEngineError::Reason& reason)
{
    using E = SyncEngineError;
    // There is no catch-all handler, so a new kind of reason does not compile until it gets its
    // text here. All handlers must return the same type, which is why bare literals are wrapped in
    // std::string.
    return std::visit(
        Overloaded{
            [](const E::InvalidRsyncVersion& e) {
                return "The " + e.location + " rsync version could not be determined.";
            },
            [](const E::RsyncTooOld& e) {
                return "The " + e.location + " rsync version is " + e.found.toString() + ". Version "
                    + e.required.toString() + " or newer is required.";
            },
            [](const E::RsyncMissingIconv& e) {
                return "The " + e.location + " rsync does not include the required iconv support.";
            },
            [](const E::RemoteRsyncUnavailable& e) {
                return withDetails("The remote rsync installation could not be verified.", e.details);
            },
            [](const E::InvalidRemoteConfiguration& e) {
                return "The remote destination configuration is invalid. " + e.message;
            },
            [](const E::RsyncFailed& e) {
                // rsync's own lines stay in the log.
                if (auto plain = RsyncFailureText::plainWords(e.details))
                    return std::move(*plain);
                // Reached only when no plain wording was found. With exit code 23 and no
                // complaints the text is just "rsync failed with exit code 23."
                return withDetails("rsync failed with exit code " + std::to_string(e.exitCode) + ".",
                    RsyncFailureText::complaints(e.details));
            },
            [](const E::RsyncNotFound&) { return std::string("The required rsync executable was not found."); },
            [](const E::SourceChangedSinceCheck& e) {
                std::string message = "The source changed since the check: the synchronization would have deleted "
                                      "more than the check showed, so it stopped deleting. Check again before "
                                      "synchronizing.";
                // Paths "a" and "b" add " Not in the check: a, b" and the return adds the full
                // stop; without paths the message already ends with one.
                for (std::size_t index = 0; index < e.unconfirmedPaths.size(); ++index)
                    message += (index == 0 ? " Not in the check: " : ", ") + e.unconfirmedPaths[index];
                return e.unconfirmedPaths.empty() ? message : message + ".";
            },
            [](const E::NotEnoughSpace& e) {
                // Left without closing punctuation, since each branch below continues it
                // differently.
                const std::string space = "Needs " + formatByteCount(e.neededBytes) + ", "
                    + formatByteCount(e.freeBytes) + " free on " + e.destinationName;
                // Removing old versions is advised only when some take up space.
                if (e.keptVersionBytes > 0)
                    return space + "; " + formatByteCount(e.keptVersionBytes)
                        + " are kept versions of deleted files. Remove old versions or choose another drive.";
                return space + ". Make room at the destination or choose another one, then check again.";
            },
            [](const E::DestinationRemoved& e) {
                return e.destinationName
                    + " was removed during the synchronization. Connect it again and synchronize again; what was "
                      "already copied stays.";
            },
            [](const E::KeptVersionsElsewhere&) {
                return std::string("The destination's .vellora-versions folder is a link to another place, so "
                                   "deleted and replaced files would be kept outside the destination. Remove the "
                                   "link or move it away, then try again.");
            },
        },
        reason);
}

} // namespace

// The text is built from m_reason, not from the parameter, which has been moved from by then. This
// relies on m_reason being declared before m_message, as members are initialized in declaration
// order.
SyncEngineError::SyncEngineError(Reason reason)
    : m_reason(std::move(reason))
    , m_message(messageFor(m_reason))
{
}

} // namespace vellora
