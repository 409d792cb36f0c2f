// GIF pictures decoded row by row straight to the size they are shown at: the first frame composited on its
// logical screen as the rows come, never held at full size.
#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

namespace pictures
{

/// Decodes the first frame of the GIF on device, read from its present position (the file's start), composited on
/// its logical screen (grown to the frame when the screen says zero, as Qt's reader grows it) at target (no larger
/// than the screen), in shownFormat. Outside the frame the screen shows its background colour, or black when the
/// frame has a transparent colour; transparent pixels are black, as on the show's black window. An interlaced
/// frame is held as its indices, one byte a pixel, until its rows can go in order. A null image when it cannot be
/// decoded.
/// frameEnd, when given, is set to where the frame's data ends, counted from the device's position at the start.
[[nodiscard]] QImage decodeGifToSize(QIODevice &device, QSize target, qint64 *frameEnd = nullptr);

} // namespace pictures
