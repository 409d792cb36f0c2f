// Application-wide settings made once at start, shared by the program and the start-up benchmark.
#pragma once

namespace startup
{

/// The application-wide settings the program starts with: its name and icon, no quit when the last window closes
/// (the control window is hidden during a show; only the program's own end ends it), and large blocks of memory
/// (pictures) given back to the system as soon as they are freed; the text cursor rests after a while without
/// input. Call once the QApplication exists.
void setUpApplication();

} // namespace startup
