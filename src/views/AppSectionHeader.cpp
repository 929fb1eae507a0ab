/*
 * A label that shows its title in capitals, in a small, letter-spaced font and the secondary
 * shade.
 */
#include "AppSectionHeader.h"

#include "AccessibleRoles.h"
#include "AppDesign.h"

namespace vellora {

AppSectionHeader::AppSectionHeader(const QString& title, QWidget* parent)
    : QLabel(title.toUpper(), parent)
{
    installAccessibleRoles();
    // Keeps the title's own case for screen readers, as the label's text is in capitals.
    setAccessibleName(title);
    QFont headerFont = AppDesign::font(AppDesign::TextStyle::caption2);
    headerFont.setWeight(QFont::DemiBold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, AppDesign::sectionHeaderTracking);
    setFont(headerFont);
    AppDesign::showAsSecondary(this);
}

} // namespace vellora
