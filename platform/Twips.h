// Twips (1/1440 inch) to pixels and back, and placing a widget by its twips rectangle.
#pragma once

#include <QRect>

class QWidget;

namespace platform
{

class Screen;

/// Twips to whole pixels, to the nearest pixel.
[[nodiscard]] int toPixels(float twips, float twipsPerPixel);

/// Whole pixels to twips.
[[nodiscard]] float toTwips(int pixels, float twipsPerPixel);

/// A rectangle given in twips, in pixels.
[[nodiscard]] QRect toPixels(float left, float top, float width, float height, const Screen &screen);

/// Places a window or control at a rectangle given in twips.
void place(QWidget *widget, float left, float top, float width, float height, const Screen &screen);

} // namespace platform
