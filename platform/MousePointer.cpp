#include "MousePointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform
{

void MousePointer::set(Pointer value)
{
    if (value == pointer)
        return;
    if (value == Pointer::Hourglass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
    pointer = value;
}

Pointer MousePointer::current() const
{
    return pointer;
}

} // namespace platform
