#pragma once

#include <string>

namespace vellora::cli {

/// Asks a question and reads one line: from the terminal after writing `prompt` to it (without
/// echo when `secret`), or, when the input is not a terminal, the next line of standard input.
std::string readAnswer(const std::string& prompt, bool secret);

/// Called from the interrupt thread: when a question is waiting for its answer, puts the
/// terminal back as it was and answers true, so the command can end at once.
bool abandonActivePrompt();

} // namespace vellora::cli
