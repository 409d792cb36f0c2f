// The splash window's layout in twips for the screen's twips per pixel.
#include "splashLayout.h"

#include "platform/Twips.h"

namespace splashLayout
{

namespace
{

// A window's size is whole pixels: what it reports after being set to a length in twips.
float asWindowReports(float twips, float twipsPerPixel)
{
    return platform::toTwips(platform::toPixels(twips, twipsPerPixel), twipsPerPixel);
}

} // namespace

Layout designed(int pictureWidth, int pictureHeight, float twipsPerPixel)
{
    return {{4095, 5475},
        {0, 0, float(pictureWidth) * twipsPerPixel, float(pictureHeight) * twipsPerPixel},
        {3000, 5160, 615, 255},
        {120, 4680, 3855, 255},
        {120, 4080, 1455, 255},
        {1800, 4080, 2295, 255}};
}

Layout forDensity(int pictureWidth, int pictureHeight, float twipsPerPixel)
{
    Layout layout = designed(pictureWidth, pictureHeight, twipsPerPixel);
    if (twipsPerPixel == 12.0f) {
        layout.Label3.moveTo(120, 0);
        layout.Label4.moveTop(0);
        layout.Label2.moveTop(layout.Label2.top() - 1080);
        layout.Label1.moveTo(layout.Label1.left() - 720, layout.Label1.top() - 1080);
        layout.window.setHeight(asWindowReports(float(layout.Image1.height()), twipsPerPixel));
        layout.window.setWidth(asWindowReports(float(layout.Label4.left() + layout.Label4.width()), twipsPerPixel));
        layout.Image1.moveLeft(float(layout.window.width()) / 2 - float(layout.Image1.width()) / 2);
    } else if (twipsPerPixel == 15.0f) {
        layout.window.setHeight(asWindowReports(float(layout.Image1.height()), twipsPerPixel));
        layout.window.setWidth(asWindowReports(float(layout.Image1.width()), twipsPerPixel));
    }
    return layout;
}

} // namespace splashLayout
