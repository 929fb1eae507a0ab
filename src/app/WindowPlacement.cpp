#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vellora::WindowPlacement {

namespace {
/// Room for the title bar and borders the window manager adds around the window.
constexpr QSize kFrame{40, 64};
} // namespace

QSize fittingSize(QSize preferred, QSize available)
{
    return {std::min(preferred.width(), available.width() - kFrame.width()),
        std::min(preferred.height(), available.height() - kFrame.height())};
}

void restore(QWidget& window, const SettingsStore& store)
{
    if (const auto saved = store.data(key))
        if (window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*saved))))
            return;
    const QScreen* screen = window.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), preferredSize);
    const QSize size = fittingSize(preferredSize, available.size()).expandedTo(window.minimumSize());
    window.resize(size);
    window.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

bool save(const QWidget& window, const SettingsStore& store)
{
    return store.trySetData(key, window.saveGeometry().toBase64().toStdString());
}

} // namespace vellora::WindowPlacement
