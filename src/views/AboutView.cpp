/*
 * Builds the whole dialog in its constructor as one column: icon, centred texts, then the buttons.
 * Widgets are created without a parent and get one when added to the layout, so Qt deletes them
 * with the dialog.
 */
#include "AboutView.h"

#include "AppDesign.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace vellora {

AboutView::AboutView(const QString& version, std::function<void()> showThirdPartyLicenses, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Vellora Sync"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 16);
    column->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/icons/vellora-sync.svg")).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(tr("Vellora Sync icon"));
    column->addWidget(icon);
    // Adds a label to the column in call order and returns it, so that a caller can still change
    // its font or name it.
    const auto centred = [&](const QString& text, AppDesign::TextStyle style, bool secondary) {
        auto* label = new QLabel(text);
        label->setFont(AppDesign::font(style));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Shown literally: markup in a text, such as the version passed in, is not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (secondary)
            AppDesign::showAsSecondary(label);
        column->addWidget(label);
        return label;
    };
    QFont title = AppDesign::font(AppDesign::TextStyle::title2);
    title.setWeight(QFont::DemiBold);
    // Replaces the font the helper has just set with its demi-bold variant.
    centred(tr("Vellora Sync"), AppDesign::TextStyle::title2, false)->setFont(title);
    centred(tr("Version %1").arg(version), AppDesign::TextStyle::body, true)->setObjectName(QStringLiteral("version"));
    centred(tr("Keeps a copy of your music library in step on a drive, a folder or a server."),
        AppDesign::TextStyle::body, false);
    column->addSpacing(8);
    centred(tr("\u00A9 2026 The Vellora Sync developers"), AppDesign::TextStyle::footnote, true);
    centred(tr("Free software under the GNU General Public License, version 3 or later. It comes with no warranty."),
        AppDesign::TextStyle::footnote, true);
    centred(tr("Copies and compares files with rsync, by Andrew Tridgell, Wayne Davison and others."),
        AppDesign::TextStyle::footnote, true);

    auto* buttons = new QDialogButtonBox;
    QPushButton* licenses = buttons->addButton(tr("Third-Party Licenses\u2026"), QDialogButtonBox::ActionRole);
    // The callback is moved into the connection and lives as long as it does. It must not be
    // empty, since calling an empty std::function throws. The action role leaves the dialog open.
    connect(licenses, &QPushButton::clicked, this, [show = std::move(showThirdPartyLicenses)] { show(); });
    // The reject role makes the box emit `rejected`, which closes the dialog; as the default
    // button it also answers Enter.
    buttons->addButton(tr("Done"), QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addSpacing(8);
    column->addWidget(buttons);
}

} // namespace vellora
