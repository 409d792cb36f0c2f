// The real screen the windows stand on and its twips per pixel.
#include "Screen.h"

#include "displayProfile.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform
{

float Screen::widthTwips() const
{
    return float(geometry().width()) * twipsPerPixelX();
}

float Screen::heightTwips() const
{
    return float(geometry().height()) * twipsPerPixelY();
}

void QtScreen::follow(QWidget *anchor)
{
    anchorWindow = anchor;
}

QScreen *QtScreen::current() const
{
    if (anchorWindow && anchorWindow->screen())
        return anchorWindow->screen();
    return QGuiApplication::primaryScreen();
}

// Without any screen (a monitor unplugged a moment ago) the program keeps to an ordinary one.
float QtScreen::twipsPerPixelX() const
{
    const QScreen *screen = current();
    return screen ? float(1440.0 / screen->logicalDotsPerInchX()) : 15.0f;
}

float QtScreen::twipsPerPixelY() const
{
    const QScreen *screen = current();
    return screen ? float(1440.0 / screen->logicalDotsPerInchY()) : 15.0f;
}

QRect QtScreen::geometry() const
{
    const QScreen *screen = current();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Read afresh each time: a colour daemon may publish another profile while the program runs.
QByteArray QtScreen::colourProfile() const
{
    constexpr qsizetype largestProfile = qsizetype(4) * 1024 * 1024; // real ones are a few hundred kilobytes
    return displayProfile(largestProfile);
}

qreal QtScreen::devicePixelRatio() const
{
    const QScreen *screen = current();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace platform
