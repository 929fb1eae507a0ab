#pragma once

// Qt takes longer to load than `index` takes on a library that has not changed, and the shell's
// completion runs the program on every Tab. So the program itself does not link it; the
// commands that need it (the desktop's bus keeps the computer awake during a synchronization
// and tells its outcome) live in a module loaded only when one is asked for.

/// The module's entry: runs the command line as the program's main would.
extern "C" [[gnu::visibility("default")]] int vellora_run_commands(int argc, char** argv);

namespace vellora::cli {

/// The module's file, next to the program, and its entry's name.
inline constexpr const char* commandsModuleName = "vellora-sync-cli-commands.so";
inline constexpr const char* commandsEntryName = "vellora_run_commands";

/// Loads the module and runs the command line through it: its exit status, or `failed` with a
/// message when the module cannot be loaded.
int runCommands(int argc, char** argv);

} // namespace vellora::cli
