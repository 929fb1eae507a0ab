/*
 * Supplies Qt's accessibility layer with interfaces for two of the application's widget classes. A
 * factory, registered once, picks the interface by class name and leaves other objects to Qt.
 */
#include "AccessibleRoles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace vellora {

namespace {

/// A link, named by its text, that can be pressed.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        // An explicitly set accessible name wins. Otherwise the button's text is used without its
        // ellipsis, so "Licenses…" is read as "Licenses"; the button itself keeps its text.
        if (kind == QAccessible::Name && own.isEmpty())
            return button()->text().remove(QChar(0x2026));
        return own;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast is unchecked: it relies on the factory creating this interface only for a class
    // derived from QAbstractButton.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

/// A section's heading, named as it reads, not in the capitals it is drawn in.
class AccessibleHeading : public QAccessibleWidget {
public:
    explicit AccessibleHeading(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return own;
    }
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Compared with the meta-object's class name, namespace included, so renaming or moving the
    // class means changing this string too.
    if (className == QLatin1String("vellora::LinkButton"))
        return new AccessibleLink(widget);
    if (className == QLatin1String("vellora::AppSectionHeader"))
        return new AccessibleHeading(widget);
    // Null tells Qt that this factory has no interface for the class, and it goes on looking.
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    // A static local is initialised once, even with concurrent callers, so repeated calls don't
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vellora
