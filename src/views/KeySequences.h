#pragma once

#include <QKeySequence>
#include <QList>

namespace vellora::KeySequences {

/// Ctrl+Q and Ctrl+W as GNOME and KDE have them, and whatever else the platform binds: a
/// platform without a desktop's key scheme binds neither.
inline QList<QKeySequence> withDesktopKeys(QKeySequence::StandardKey key, const char* desktopKeys)
{
    QList<QKeySequence> keys{QKeySequence(QString::fromLatin1(desktopKeys))};
    for (const QKeySequence& bound : QKeySequence::keyBindings(key))
        if (!keys.contains(bound))
            keys.append(bound);
    return keys;
}

inline QList<QKeySequence> quit()
{
    return withDesktopKeys(QKeySequence::Quit, "Ctrl+Q");
}

inline QList<QKeySequence> close()
{
    return withDesktopKeys(QKeySequence::Close, "Ctrl+W");
}

} // namespace vellora::KeySequences
