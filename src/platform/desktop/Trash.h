#pragma once

#include <ctime>
#include <filesystem>

/// The user's Trash, laid out as freedesktop.org has it for every desktop, so that the desktop's
/// file manager lists what is put there and can put it back.
namespace vellora::Trash {

/// Moves `file` into the Trash of its file system: the home Trash ($XDG_DATA_HOME/Trash, made
/// when missing) for a file on the home's file system, otherwise the drive's own (".Trash/UID"
/// when the drive has a proper ".Trash", else ".Trash-UID" at its top). Whether it is there now;
/// the file stays where it was when it is not. `now` is the deletion time written beside it.
bool moveToTrash(const std::filesystem::path& file, std::time_t now);

} // namespace vellora::Trash
