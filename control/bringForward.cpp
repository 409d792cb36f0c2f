// Brings the first shown of a list of windows forward.
#include "bringForward.h"

#include <QWidget>

bool bringForward(std::initializer_list<QWidget *> windows)
{
    for (QWidget *window : windows) {
        if (!window || !window->isVisible())
            continue;
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        return true;
    }
    return false;
}
