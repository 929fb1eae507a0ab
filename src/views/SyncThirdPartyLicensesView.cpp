/*
 * Builds a scrolling page of licence texts from a fixed table of headings and file names, reading
 * each text through licenseText while the dialog is constructed. A file that cannot be opened or
 * decoded leaves a short notice in its place, so the remaining entries still appear. Nothing here
 * changes the page afterwards; Done and Escape both reject the dialog.
 */
#include "SyncThirdPartyLicensesView.h"

#include "AppDesign.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStringDecoder>

namespace vellora {

SyncThirdPartyLicensesView::SyncThirdPartyLicensesView(const QString& resourceFolder, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Third-Party Licenses"));
    setMinimumSize(680, 560);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Third-Party Licenses"));
    title->setFont(AppDesign::font(AppDesign::TextStyle::headline));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    const struct {
        const char* heading;
        const char* file;
        bool monospaced;
    } entries[] = {
        {"rsync 3.5.0", "NOTICE.md", false},
        {"GNU GPLv3 license", "COPYING", true},
        {"popt", "popt-COPYING", true},
        {"zlib", "zlib-LICENSE", true},
    };
    bool first = true;
    for (const auto& [heading, file, monospaced] : entries) {
        // A divider goes before every entry but the first, so four entries get three lines.
        if (!first) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Sunken);
            column->addWidget(divider);
        }
        first = false;
        auto* name = new QLabel(QString::fromUtf8(heading));
        name->setFont(AppDesign::font(AppDesign::TextStyle::headline));
        column->addWidget(name);
        auto* text = new QLabel(licenseText(resourceFolder + QLatin1Char('/') + QLatin1String(file)));
        // Named after its file, so that findChild can reach one text, such as "zlib-LICENSE".
        text->setObjectName(QLatin1String(file));
        // Left to guess, QLabel would render a text that looks like markup and lose its line
        // breaks.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(monospaced ? AppDesign::font(AppDesign::TextStyle::footnote, true)
                                 : AppDesign::font(AppDesign::TextStyle::body));
        column->addWidget(text);
    }
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    // The page takes the width of the viewport, which the word-wrapped labels need to wrap to the
    // dialog.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll, 1);

    // The cancel role: Escape closes the sheet as Done does.
    auto* buttons = new QDialogButtonBox;
    QPushButton* done = buttons->addButton(tr("Done"), QDialogButtonBox::RejectRole);
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

QString SyncThirdPartyLicensesView::licenseText(const QString& path)
{
    QString unavailable = tr("License text unavailable.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unavailable;
    const QByteArray bytes = file.readAll();
    // Stateless makes a character cut off at the end of the file an error, instead of keeping it
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy result that is converted on assignment to a QString; with auto,
    // hasError below would be asked before anything was decoded.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return unavailable;
    return text;
}

} // namespace vellora
