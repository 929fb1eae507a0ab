#pragma once

namespace vellora {

/// Tells screen readers what the window's own controls are: its link buttons are links and its
/// section headers headings. Installed once, before the first of them is asked about.
void installAccessibleRoles();

} // namespace vellora
