#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QTextBrowser;

namespace vellora {

/// The help page that ships with the application, shown without a browser. Its web links open
/// in the desktop's browser; where none opens one, the sheet says so and shows the address.
class HelpView : public QDialog {
    Q_OBJECT

public:
    /// `openExternally` opens a web address, answering whether a browser took it.
    HelpView(const QString& pageResource, std::function<bool(const QUrl&)> openExternally, QWidget* parent = nullptr);

    QTextBrowser* page() const { return m_page; }
    QLabel* statusLabel() const { return m_status; }

private:
    void follow(const QUrl& link);

    std::function<bool(const QUrl&)> m_openExternally;
    QTextBrowser* m_page;
    QLabel* m_status;
};

} // namespace vellora
