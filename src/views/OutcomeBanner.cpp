/*
 * Shows a tinted banner with icon, title, detail, an optional action and a dismiss button. It
 * starts hidden; `present` fills it, shows it and announces it to assistive technology when
 * something changed. The stored tone drives the icon as well as the fill and border, which
 * `paintEvent` derives from the current palette. Its buttons only emit signals, apart from
 * dismissal, which hides the banner first.
 */
#include "OutcomeBanner.h"

#include "AppDesign.h"
#include "AppSymbol.h"
#include "PlainText.h"
#include "SymbolButton.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vellora {

namespace {

constexpr int iconSize = 28;

QColor toneColour(OutcomeBanner::Tone tone, const QPalette& palette)
{
    switch (tone) {
    case OutcomeBanner::Tone::success:
        return AppDesign::accent(palette);
    case OutcomeBanner::Tone::caution:
        return AppDesign::caution(palette);
    case OutcomeBanner::Tone::failure:
        return AppDesign::failure(palette);
    // Neutral shares the secondary colour returned after the switch; having no `default` lets the
    // compiler warn when a new tone is not handled.
    case OutcomeBanner::Tone::neutral:
        break;
    }
    return AppDesign::secondary(palette);
}

QString toneSymbol(OutcomeBanner::Tone tone)
{
    // Caution and failure share the filled triangle, so only their colour tells the two icons
    // apart.
    return tone == OutcomeBanner::Tone::success ? QStringLiteral("checkmark.circle.fill")
        : tone == OutcomeBanner::Tone::neutral  ? QStringLiteral("exclamationmark.triangle")
                                                : QStringLiteral("exclamationmark.triangle.fill");
}

} // namespace

OutcomeBanner::OutcomeBanner(QWidget* parent)
    : QFrame(parent)
    , m_icon(new QLabel)
    , m_title(new QLabel)
    , m_detail(new QLabel)
    , m_action(new QPushButton)
    , m_dismiss(new SymbolButton(QStringLiteral("xmark"), 14))
{
    setObjectName(QStringLiteral("outcomeBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 10, 12);
    row->setSpacing(14);
    m_icon->setFixedSize(iconSize, iconSize);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont bold = AppDesign::font(AppDesign::TextStyle::headline);
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setObjectName(QStringLiteral("outcomeTitle"));
    showAsPlainText(m_title);
    m_title->setWordWrap(true);
    m_detail->setObjectName(QStringLiteral("outcomeDetail"));
    showAsPlainText(m_detail);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);

    m_action->setObjectName(QStringLiteral("outcomeAction"));
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    m_dismiss->setObjectName(QStringLiteral("outcomeDismiss"));
    m_dismiss->setAccessibleName(tr("Dismiss"));
    m_dismiss->setToolTip(tr("Dismiss"));
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_action, &QPushButton::clicked, this, &OutcomeBanner::actionTriggered);
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        // The focus goes on to what follows the banner rather than nowhere.
        QWidget* next = nullptr;
        // The successor is looked up before `hide()`, while the focus is still inside the banner.
        // The walk skips the banner's own children, other windows and whatever Tab cannot reach.
        // The focus chain is a ring, so arriving back at the dismiss button means that nothing
        // qualified. If the focus was elsewhere, `next` stays null and the focus is left alone.
        if (isAncestorOf(QApplication::focusWidget()))
            for (next = m_dismiss->nextInFocusChain(); next && next != m_dismiss; next = next->nextInFocusChain())
                if (!isAncestorOf(next) && next->window() == window() && next->isVisible() && next->isEnabled()
                    && (next->focusPolicy() & Qt::TabFocus))
                    break;
        hide();
        if (next && next != m_dismiss)
            next->setFocus(Qt::TabFocusReason);
        emit dismissed();
    });
    hide();
}

void OutcomeBanner::present(Tone tone, const QString& title, const QString& detail, const QString& actionLabel)
{
    // Compared before the members and labels below are overwritten. Presenting the same outcome
    // again while the banner is showing is therefore not announced twice; a changed action label
    // alone does not count as a change.
    const bool changed = isHidden() || tone != m_tone || title != m_title->text() || detail != m_detail->text();
    m_tone = tone;
    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_action->setText(actionLabel);
    m_action->setVisible(!actionLabel.isEmpty());
    setAccessibleName(title);
    setAccessibleDescription(detail);
    drawIcon();
    show();
    update();
    if (changed) {
        QAccessibleEvent announcement(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&announcement);
    }
}

QWidget* OutcomeBanner::focusTarget() const
{
    // `isVisibleTo` ignores whether the banner itself is on screen, so the answer is right even
    // before its window is shown.
    return m_action->isVisibleTo(this) ? static_cast<QWidget*>(m_action) : m_dismiss;
}

void OutcomeBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = toneColour(m_tone, palette());
    fill.setAlphaF(0.12F);
    QColor edge = toneColour(m_tone, palette());
    edge.setAlphaF(0.5F);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps the border inside
    // the widget: a width of 200 is drawn from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void OutcomeBanner::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The icon is a pixmap with its colour baked in, so it has to be made again for a new palette,
    // unlike the background, which is coloured at each paint.
    if (event->type() == QEvent::PaletteChange)
        drawIcon();
}

void OutcomeBanner::drawIcon()
{
    m_icon->setPixmap(
        AppSymbol::pixmap(toneSymbol(m_tone), toneColour(m_tone, palette()), iconSize, devicePixelRatioF()));
}

} // namespace vellora
