// The role assistive tools are told for the program's own top-level windows.
#pragma once

/// Makes the control, progress and show windows read as windows (a frame, to AT-SPI): Qt gives a plain top-level
/// widget the role of a client area and a framed one that of a border. Safe to call more than once.
void installWindowRoles();
