#pragma once

#include <filesystem>

namespace vellora {

/// The current user's home folder: $HOME when set, otherwise the account's entry.
std::filesystem::path homeDirectory();

/// The user's configuration folder: $XDG_CONFIG_HOME, by default ~/.config.
std::filesystem::path configurationHome();

/// The user's data folder: $XDG_DATA_HOME, by default ~/.local/share.
std::filesystem::path dataHome();

/// The application's configuration folder: $XDG_CONFIG_HOME/vellora-sync, by default
/// ~/.config/vellora-sync.
std::filesystem::path applicationConfigurationDirectory();

/// The application's cache folder: $XDG_CACHE_HOME/vellora-sync, by default
/// ~/.cache/vellora-sync. What it holds can always be made again.
std::filesystem::path applicationCacheDirectory();

/// The folder for temporary files: $TMPDIR when it names an existing folder, otherwise /tmp
/// (a $TMPDIR left over from a session that is gone must not stop every run). Throws
/// std::runtime_error saying so when neither exists.
std::filesystem::path temporaryDirectory();

} // namespace vellora
