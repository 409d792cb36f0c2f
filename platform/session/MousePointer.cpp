// The program-wide mouse pointer, handed to the window system once the event loop runs.
#include "MousePointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace platform
{

void MousePointer::set(Pointer value)
{
    pointer = value;
    if (std::exchange(handOverDue, true))
        return;
    QTimer::singleShot(0, &handOverContext, [this] {
        showOnScreen();
    });
}

void MousePointer::showOnScreen()
{
    handOverDue = false;
    const bool hourglass = pointer == Pointer::Hourglass;
    if (hourglass == onScreenIsHourglass)
        return;
    if (hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
    onScreenIsHourglass = hourglass;
}

Pointer MousePointer::current() const
{
    return pointer;
}

} // namespace platform
