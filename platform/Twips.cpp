// Twips to pixels and back, and placing widgets by twips.
#include "Twips.h"

#include "platform/session/Screen.h"

#include <QWidget>

#include <cmath>

namespace platform
{

int toPixels(float twips, float twipsPerPixel)
{
    return int(std::lround(double(twips) / double(twipsPerPixel)));
}

float toTwips(int pixels, float twipsPerPixel)
{
    return float(pixels) * twipsPerPixel;
}

QRect toPixels(float left, float top, float width, float height, const Screen &screen)
{
    const float x = screen.twipsPerPixelX();
    const float y = screen.twipsPerPixelY();
    return {toPixels(left, x), toPixels(top, y), toPixels(width, x), toPixels(height, y)};
}

void place(QWidget *widget, float left, float top, float width, float height, const Screen &screen)
{
    widget->setGeometry(toPixels(left, top, width, height, screen));
}

} // namespace platform
