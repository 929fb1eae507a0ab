#pragma once

#include "platform/settings/SettingsStore.h"

#include <QSize>

class QWidget;

/// Where the window opens: as the user last left it, or at a size that fits the screen.
namespace vellora::WindowPlacement {

inline constexpr const char* key = "VelloraSync.WindowGeometry";
/// Tall enough for a finished synchronization's summary and the rsync lines below it, in the
/// fonts of this desktop: Noto Sans and Cantarell take more room a line than DejaVu Sans.
QSize preferredSize();

/// `preferred`, made smaller where the screen's `available` room (less the window manager's
/// frame) is smaller.
QSize fittingSize(QSize preferred, QSize available);

/// Gives `window` the size and place saved in `store`, or a fitting size in the middle of its
/// screen when none is saved or the saved one cannot be used.
void restore(QWidget& window, const SettingsStore& store);

/// Saves the window's size and place; whether it could.
bool save(const QWidget& window, const SettingsStore& store);

} // namespace vellora::WindowPlacement
