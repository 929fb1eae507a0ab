/*
 * Chooses an existing folder for the picker to open in, trying the place that suits the purpose
 * first and falling back to the home folder.
 */
#include "FolderPickerStart.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellora {

namespace {

// Tries the two usual per-user mount folders in turn and returns the first that exists. An empty
// result, also given when USER is not set, tells the caller to fall back.
QString mountedDrivesFolder()
{
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        return {};
    for (const QString& folder : {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user})
        if (QFileInfo(folder).isDir())
            return folder;
    return {};
}

} // namespace

QString folderPickerStart(bool forDestination)
{
    const QString wanted
        = forDestination ? mountedDrivesFolder() : QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return !wanted.isEmpty() && QFileInfo(wanted).isDir() ? wanted : QDir::homePath();
}

} // namespace vellora
