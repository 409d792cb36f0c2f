#include "Screen.h"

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

float QtScreen::twipsPerPixelX() const
{
    return float(1440.0 / current()->logicalDotsPerInchX());
}

float QtScreen::twipsPerPixelY() const
{
    return float(1440.0 / current()->logicalDotsPerInchY());
}

QRect QtScreen::geometry() const
{
    return current()->geometry();
}

} // namespace platform
