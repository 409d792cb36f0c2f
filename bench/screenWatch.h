// Timing a program from its start to its picture on the X screen: the screen's middle is watched for the marker
// colour that every benchmark picture holds there.
#pragma once

#include <QStringList>

#include <sys/types.h>

typedef struct _XDisplay Display;

namespace bench
{

/// The colour of the block in the middle of every watched picture.
constexpr int markerRed = 230, markerGreen = 110, markerBlue = 20;

/// The X display $DISPLAY names; exits when there is none.
[[nodiscard]] Display *openDisplay();

/// Whether the middle of the screen shows the marker colour.
[[nodiscard]] bool markerInMiddle(Display *display);

/// Ends a started program: SIGTERM, then SIGKILL after 5 s.
void end(pid_t pid);

/// Starts a command and returns the milliseconds until its picture is in the middle of the screen, ends it and
/// waits until the picture is gone; exits on failure.
double untilPicture(Display *display, const QStringList &command);

} // namespace bench
