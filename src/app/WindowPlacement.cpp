#include "WindowPlacement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vellora::WindowPlacement {

namespace {
/// Room for the title bar and borders the window manager adds around the window.
constexpr QSize kFrame{40, 64};
constexpr int kPreferredWidth = 900;
/// The rows' icons, spacing and bars, whatever the font; and the lines of text of a finished
/// synchronization's page with its outcome banner, in the taller of the window's two fonts.
constexpr int kHeightBesideText = 586;
constexpr int kTextLines = 32;
} // namespace

QSize preferredSize()
{
    const int line = std::max(QFontMetrics(QApplication::font()).lineSpacing(),
        QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).lineSpacing());
    return {kPreferredWidth, kHeightBesideText + kTextLines * line};
}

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
    const QSize preferred = preferredSize();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), preferred);
    const QSize size = fittingSize(preferred, available.size()).expandedTo(window.minimumSize());
    window.resize(size);
    window.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

bool save(const QWidget& window, const SettingsStore& store)
{
    return store.trySetData(key, window.saveGeometry().toBase64().toStdString());
}

} // namespace vellora::WindowPlacement
