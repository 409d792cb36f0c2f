#include "setUpApplication.h"

#include <QApplication>
#include <QIcon>

namespace startup
{

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Zel Slideshow"));
    // Docks and task bars match every window of ours to the menu entry of this name.
    QApplication::setDesktopFileName(QStringLiteral("org.example.zelslideshow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Hiding the control window during a show must not end the program; only its own end does.
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace startup
