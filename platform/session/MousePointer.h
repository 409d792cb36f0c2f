// The program-wide mouse pointer (default or hourglass).
#pragma once

#include <QObject>

namespace platform
{

enum class Pointer {
    Default = 0,
    Hourglass = 11,
};

/// The pointer of the whole program. Setting it is not a stack: the last value set holds.
/// The window system is told when the event loop next runs, the first moment anything set can be seen: a pointer
/// set and set back before then (as a tick does with a picture decoded ahead) costs the window system nothing.
class MousePointer
{
public:
    void set(Pointer value);
    [[nodiscard]] Pointer current() const;

private:
    void showOnScreen();

    Pointer pointer = Pointer::Default;
    bool onScreenIsHourglass = false;
    bool handOverDue = false;
    QObject handOverContext; // a hand-over still due when the pointer goes is dropped with it
};

} // namespace platform
