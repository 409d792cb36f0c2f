// The application-wide settings the program starts with, and the threads it keeps for the run.
#pragma once

#include <QString>

namespace platform
{
class SessionEnd;
}

namespace startup
{

/// Makes a fatal error of Qt's (no window system to be had, say) end the program with one line on standard error and
/// status 1, not with an abort and a core dump; Qt's remarks while the application is made wait for
/// setUpApplication. Call before the QApplication exists.
void endFatalErrorsInOneLine();

/// The application-wide settings the program starts with: its name and icon, no quit when the last window closes
/// (the control window is hidden during a show; only the program's own end ends it), and large blocks of memory
/// (pictures) given back to the system as soon as they are freed. Call once the QApplication exists.
void setUpApplication();

/// Makes the threads of Qt's shared pool now and keeps them for the run, and checks that the system gives the
/// threads the program makes later: a pool thread the system refuses loses the work given to it, and Qt's drawing
/// of a large picture then waits for that work for ever. Empty text when all is well, else what to tell the user.
/// When the pool itself was refused a thread nothing can be drawn safely: it says so on standard error and ends.
[[nodiscard]] QString keepThreads();

/// Tells the user why the program cannot start, in a message box (and one line on standard error, for when no box
/// can be seen), and ends the program with a non-zero status, also when a signal comes meanwhile.
[[noreturn]] void cannotStart(const QString &problem, platform::SessionEnd &sessionEnd);

} // namespace startup
