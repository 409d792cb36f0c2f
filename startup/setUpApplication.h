#pragma once

namespace startup
{

/// The application-wide settings the program starts with: its name and icon, and no quit when the last window
/// closes (the control window is hidden during a show; only the program's own end ends it). Call once the
/// QApplication exists.
void setUpApplication();

} // namespace startup
