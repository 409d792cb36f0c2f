// BMP pictures decoded row by row straight to the size they are shown at: uncompressed, bit-field and run-length
// encoded rows alike, never held at full size.
#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

namespace pictures
{

/// Decodes the BMP on device, read from its present position (the file's start), at target (no larger than the
/// picture) as Format_RGB32: 1-, 4- and 8-bit palette pixels, 16- and 32-bit ones with their bit fields, 24-bit
/// ones, RLE8 and RLE4, rows stored bottom up or top down. Each row goes to the row shrinker as it is read. Pixels a
/// run-length encoding skips take the palette's first colour. A null image when it cannot be decoded.
[[nodiscard]] QImage decodeBmpToSize(QIODevice &device, QSize target);

} // namespace pictures
