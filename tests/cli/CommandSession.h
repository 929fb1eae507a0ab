#pragma once

#include "Commands.h"
#include "ModelFixture.h"

#include <sstream>

namespace vellora::testing {

/// The terminal's commands on settings of their own, each with commands made for it as the
/// executable does, with scripted answers to their questions.
struct CommandSession {
    TemporaryFolder folder;
    KeepAwakeProbe keepAwake;
    std::optional<std::filesystem::path> rsync = BundledRsync::executablePath();
    std::vector<std::string> answers;
    cli::SchedulingTools scheduling = cli::SchedulingTools::standard();
    std::ostringstream out;
    std::ostringstream err;

    int run(std::vector<std::string> arguments)
    {
        out.str("");
        err.str("");
        QObject context;
        cli::Commands commands(
            servicesIn(folder, keepAwake, rsync), out, err,
            [this](const std::string&, bool) {
                std::string answer = answers.empty() ? "" : answers.front();
                if (!answers.empty())
                    answers.erase(answers.begin());
                return answer;
            },
            scheduling);
        return runToEnd(commands.run(std::move(arguments)), &context);
    }
};

} // namespace vellora::testing
