#pragma once

#include <QProgressBar>

namespace vellora {

/// The slim accent-coloured progress bar of the Sync row; values are held to 0…1.
class AppThinProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit AppThinProgressBar(QWidget* parent = nullptr);

    void setFraction(double value);
    double fraction() const;

private:
    static constexpr int kSteps = 1000;
};

} // namespace vellora
