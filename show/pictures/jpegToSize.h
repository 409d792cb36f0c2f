// JPEG pictures decoded by libjpeg straight to the size they are shown at, colour, grey and CMYK alike, reading the
// file in blocks and keeping no marker but the orientation.
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <memory>

namespace pictures
{

/// The libjpeg scale (numerator over 8) that decodes a picture of natural size stored at least twice as large as
/// target in both directions (or whole, where it is smaller than that), as few pixels as that allows: 1 to 8.
[[nodiscard]] int jpegScaleNumerator(QSize stored, QSize target);

/// The orientation (1, as stored, to 8) an Exif block gives, from its "Exif" signature on; 1 when it gives none.
[[nodiscard]] int exifOrientation(const uchar *data, qsizetype length);

/// A JPEG open for decoding, its header read at once. The file is read from its start in blocks of a fixed buffer,
/// without moving the descriptor's offset; of its markers only the first Exif block is kept (for the orientation),
/// every other one is passed over unread. A picture libjpeg would hold whole as coefficients (progressive, or a
/// scan that holds only some components) is refused when that buffer is over the budget for the file's size.
class JpegToSize
{
public:
    /// fd stays the caller's and open while this lives; fileSize is the file's length.
    JpegToSize(int fd, qint64 fileSize);
    ~JpegToSize();
    JpegToSize(const JpegToSize &) = delete;
    JpegToSize &operator=(const JpegToSize &) = delete;

    /// Whether the header was read, is of a colour space shown (grey, YCbCr, RGB, CMYK, YCCK) and passed the budget.
    [[nodiscard]] bool ok() const;
    /// As stored, before the orientation is applied.
    [[nodiscard]] QSize storedSize() const;
    /// The Exif orientation, 1 to 8.
    [[nodiscard]] int orientation() const;

    /// Decodes at target (stored orientation) in shownFormat, once: the library scales down by a power of its own
    /// and the row shrinker brings the rows to target as they come, so no image larger than target is held. A null
    /// image when it cannot be decoded or the image would be over QImageReader's allocation limit.
    [[nodiscard]] QImage decode(QSize target, QByteArrayView displayProfile = {});

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;
};

/// Reads the JPEG open at fd and decodes it at target (stored orientation); a null image when it cannot.
[[nodiscard]] QImage decodeJpegToSize(int fd, QSize target);

} // namespace pictures
