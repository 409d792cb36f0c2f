// The application-wide settings the program starts with.
#pragma once

namespace startup
{

/// The application-wide settings the program starts with: its name and icon, no quit when the last window closes
/// (the control window is hidden during a show; only the program's own end ends it), and large blocks of memory
/// (pictures) given back to the system as soon as they are freed. Call once the QApplication exists.
void setUpApplication();

} // namespace startup
