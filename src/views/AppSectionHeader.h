#pragma once

#include <QLabel>

namespace vellora {

/// The small upper-case heading of each section of the main window.
class AppSectionHeader : public QLabel {
    Q_OBJECT

public:
    explicit AppSectionHeader(const QString& title, QWidget* parent = nullptr);
};

} // namespace vellora
