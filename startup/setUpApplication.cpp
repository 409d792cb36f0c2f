#include "setUpApplication.h"

#include <QApplication>
#include <QIcon>

namespace startup
{

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Zel Slideshow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace startup
