#pragma once

// Qt and the view model take longer to load than `index` takes on a library that has not
// changed, and the shell's completion runs the program on every Tab. So the program itself
// links neither; the commands that use them live in a module loaded only when one is asked for.

/// The module's entry: runs the command line as the program's main would.
extern "C" [[gnu::visibility("default")]] int vellora_run_model_commands(int argc, char** argv);

namespace vellora::cli {

/// The module's file, next to the program, and its entry's name.
inline constexpr const char* modelCommandsModuleName = "vellora-sync-cli-commands.so";
inline constexpr const char* modelCommandsEntryName = "vellora_run_model_commands";

/// Loads the module and runs the command line through it: its exit status, or `failed` with a
/// message when the module cannot be loaded.
int runModelCommands(int argc, char** argv);

} // namespace vellora::cli
