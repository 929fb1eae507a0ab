#pragma once

#include <QDialog>
#include <functional>

namespace vellora {

/// About Vellora Sync: the version, the licence, who made it, and the third-party licences.
class AboutView : public QDialog {
    Q_OBJECT

public:
    AboutView(const QString& version, std::function<void()> showThirdPartyLicenses, QWidget* parent = nullptr);
};

} // namespace vellora
