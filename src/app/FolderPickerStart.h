#pragma once

#include <QString>

namespace vellora {

/// Where the folder picker opens: the desktop's Music folder (XDG_MUSIC_DIR) for the library,
/// where the desktop mounts drives for a destination; the home folder when that is not there.
QString folderPickerStart(bool forDestination);

} // namespace vellora
