#pragma once

#include "ModelCommands.h"
#include "ModelFixture.h"

#include <sstream>

namespace vellora::testing {

/// The headless commands on settings of their own, each on a model made for it as the
/// executable does, with scripted answers to their questions.
struct CommandSession {
    TemporaryFolder folder;
    KeepAwakeProbe keepAwake;
    std::optional<std::filesystem::path> rsync = BundledRsync::executableURL();
    std::vector<std::string> answers;
    cli::SchedulingTools scheduling = cli::SchedulingTools::standard();
    std::ostringstream out;
    std::ostringstream err;

    int run(std::vector<std::string> arguments)
    {
        out.str("");
        err.str("");
        SyncViewModel model(servicesIn(folder, keepAwake, rsync));
        cli::ModelCommands commands(
            model, out, err,
            [this](const std::string&, bool) {
                std::string answer = answers.empty() ? "" : answers.front();
                if (!answers.empty())
                    answers.erase(answers.begin());
                return answer;
            },
            scheduling);
        return runToEnd(commands.run(std::move(arguments)), &model);
    }
};

} // namespace vellora::testing
