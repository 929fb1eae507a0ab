#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vellora {

/// How a check, a synchronization or an index creation ended, a refusal to start included: the
/// one value that the window's notice, a command's last line, its exit status and the desktop
/// notification are all derived from. A flow drops the last one as it begins, so none of them
/// can ever tell of an earlier run.
struct FlowOutcome {
    enum class Kind {
        completed,
        /// Completed, with something left for the user: differences the verification found, or
        /// files that could not be read.
        completedWithSomethingLeft,
        /// Stopped by the user.
        stopped,
        /// Not confirmed by the user.
        declined,
        /// Refused before anything ran.
        notStarted,
        failed,
    };

    Kind kind = Kind::completed;
    /// "Synchronization completed", "Check failed", "Synchronization not started".
    std::string title;
    /// What it did, or why it did not: "5 files completed and verified", an error's message.
    std::string detail;

    /// The title naming where the run went, as a notification seen later needs:
    /// "Synchronization to MUSIC completed", "Check of MUSIC failed"; an index's as it is.
    std::string titleNaming(const std::string& destination) const
    {
        for (const auto& [flow, link] : {std::pair<std::string_view, std::string_view>{"Synchronization ", "to "},
                 {"Verification ", "of "}, {"Check ", "of "}})
            if (title.starts_with(flow))
                return std::string(flow) + std::string(link) + destination + " " + title.substr(flow.size());
        return title;
    }

    /// Stopped by the user, as `title` says.
    static FlowOutcome stoppedAs(std::string title)
    {
        return {Kind::stopped, std::move(title), "It was stopped before it ended."};
    }

    friend bool operator==(const FlowOutcome&, const FlowOutcome&) = default;
};

} // namespace vellora
