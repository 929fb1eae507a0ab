/*
 * Maps a fraction onto the integer range of a QProgressBar, so what fraction() returns is rounded
 * to steps of a thousandth.
 */
#include "AppThinProgressBar.h"

#include "AppDesign.h"

#include <algorithm>
#include <cmath>

namespace vellora {

AppThinProgressBar::AppThinProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setRange(0, kSteps);
    setValue(0);
    setTextVisible(false);
    setMinimumHeight(AppDesign::progressBarHeight);
    setMaximumHeight(AppDesign::progressBarHeight + 2);
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, AppDesign::accent(colours));
    setPalette(colours);
}

void AppThinProgressBar::setFraction(double value)
{
    // NaN is caught first, since std::clamp would let it through and its conversion to an integer
    // has no defined result.
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    // For example, 0.4567 becomes step 457 and reads back as 0.457.
    setValue(static_cast<int>(std::lround(clamped * kSteps)));
}

double AppThinProgressBar::fraction() const
{
    return static_cast<double>(value()) / kSteps;
}

} // namespace vellora
