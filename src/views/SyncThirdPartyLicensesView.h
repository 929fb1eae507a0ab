#pragma once

#include <QDialog>

namespace vellora {

/// The notices and licence texts of the rsync the application runs and of the libraries that
/// rsync uses, read from the application's resources each time the sheet is built.
class SyncThirdPartyLicensesView : public QDialog {
    Q_OBJECT

public:
    /// `resourceFolder` holds "NOTICE.md", "COPYING", "popt-COPYING" and "zlib-LICENSE".
    explicit SyncThirdPartyLicensesView(
        const QString& resourceFolder = QStringLiteral(":/licenses"), QWidget* parent = nullptr);

    /// The whole file as UTF-8, or "License text unavailable." when it is missing or not UTF-8.
    static QString licenseText(const QString& path);
};

} // namespace vellora
