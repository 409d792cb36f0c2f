// The splash window's layout in twips for the screen's twips per pixel, as plain arithmetic.
#pragma once

#include <QRectF>

/// Where the splash window and its controls stand, in twips, for the screen's twips per pixel.
namespace splashLayout
{

struct Layout {
    QSizeF window;
    QRectF Image1;
    QRectF Label1; ///< "Version:"
    QRectF Label2; ///< the freeware notice
    QRectF Label3; ///< "Email comments to:"
    QRectF Label4; ///< the address
};

/// The designed layout, with Image1 sized to a picture of pictureWidth x pictureHeight pixels.
[[nodiscard]] Layout designed(int pictureWidth, int pictureHeight, float twipsPerPixel);

/// The layout for twips per pixel T: 12 moves the labels and fits the window round the address line, 15 fits the
/// window to the picture, any other value keeps the design. Window sizes are whole pixels, as a window reports them.
[[nodiscard]] Layout forDensity(int pictureWidth, int pictureHeight, float twipsPerPixel);

} // namespace splashLayout
