/*
 * Shows a bundled HTML page in a dialog and passes its web links to a callback instead of
 * navigating. The constructor loads the page once and routes anchor clicks to `follow`, which
 * calls the callback and uses its answer to show or hide the status line under the page.
 */
#include "HelpView.h"

#include "PlainText.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

namespace vellora {

HelpView::HelpView(const QString& pageResource, std::function<bool(const QUrl&)> openExternally, QWidget* parent)
    : QDialog(parent)
    , m_openExternally(std::move(openExternally))
    , m_page(new QTextBrowser)
    , m_status(new QLabel)
{
    setWindowTitle(tr("Vellora Sync Help"));
    setMinimumSize(560, 420);
    resize(680, 600);
    auto* column = new QVBoxLayout(this);
    m_page->setObjectName(QStringLiteral("helpPage"));
    m_page->setAccessibleName(tr("Help"));
    // With this off, a click only emits `anchorClicked`; otherwise the browser would try to load
    // the target in place of the help page.
    m_page->setOpenLinks(false);
    QFile file(pageResource);
    m_page->setHtml(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                   : tr("The help page is missing from this installation."));
    connect(m_page, &QTextBrowser::anchorClicked, this, &HelpView::follow);
    column->addWidget(m_page, 1);

    m_status->setObjectName(QStringLiteral("helpStatus"));
    showAsPlainText(m_status);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_status->hide();
    column->addWidget(m_status);

    // The cancel role: Escape closes the sheet as Done does.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(tr("Done"), QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

void HelpView::follow(const QUrl& link)
{
    // Links with another scheme, or none, end here and leave the status line as the previous click
    // set it.
    if (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http"))
        return;
    const bool opened = m_openExternally(link);
    // A successful open also clears the message an earlier failure left behind.
    m_status->setText(opened
            ? QString()
            : tr("No web browser opened %1. Copy the address into a browser on any device.").arg(link.toString()));
    m_status->setVisible(!opened);
}

} // namespace vellora
