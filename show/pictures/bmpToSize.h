// BMP pictures decoded row by row straight to the size they are shown at: uncompressed, bit-field and run-length
// encoded rows alike, never held at full size, in the colours their header's profile gives.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

class QIODevice;

namespace pictures
{

/// Decodes the BMP on device, read from its present position (the file's start), at target (no larger than the
/// picture) in shownFormat: 1-, 4- and 8-bit palette pixels, 16- and 32-bit ones with their bit fields, 24-bit
/// ones, RLE8 and RLE4, rows stored bottom up or top down. Each row goes to the row shrinker as it is read. Pixels a
/// run-length encoding skips take the palette's first colour. The colours go from the file's profile (see
/// bmpColourProfile) to displayProfile (empty: sRGB). A null image when it cannot be decoded.
[[nodiscard]] QImage decodeBmpToSize(QIODevice &device, QSize target, QByteArrayView displayProfile = {});

/// The colour profile (ICC bytes) the V4 or V5 header of the BMP on device gives: the profile a V5 header embeds, or
/// one made from a calibrated header's primaries and gammas. Empty for sRGB: a header that says sRGB or the system's
/// colours, a linked profile (a file name, never followed), no colour information, or a profile that lies outside
/// the file or is too large. Moves the device's position.
[[nodiscard]] QByteArray bmpColourProfile(QIODevice &device);

} // namespace pictures
