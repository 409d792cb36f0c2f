#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QtGlobal>

#include <vector>

class QIODevice;

namespace pictures
{

/// The picture formats the show reads, told by their first bytes exactly as Qt's readers tell them.
enum class PictureKind {
    Unknown,
    Jpeg,
    Gif,
    Bmp,
};

/// Why a picture is refused before anything is decoded; None lets it through to the decoder.
enum class Refusal {
    None,
    Malformed, ///< a structure the decoder would reject anyway: no frame, a length that cannot be
    TooManyPixels,
    TooManyScans,
    CoefficientsOverBudget, ///< a multi-scan JPEG whose coefficient buffer would pass the memory budget
    DataShorterThanHeader, ///< an uncompressed BMP whose rows are not all in the file
};

namespace pictureLimits
{

/// Pixels beyond this are refused: a header can claim any size.
constexpr qint64 largestPicture = 256LL * 1024 * 1024;

/// Scans beyond this are refused. Encoders write 6 (greyscale) to 10 (colour) scans with libjpeg's own progression,
/// scan-optimising ones about as many; libjpeg-turbo's fuzzers stop at 500. A tenfold margin over what encoders
/// write, and a fifth of the fuzzers' cap: every scan is a pass over the picture (a 48-megapixel photo takes about
/// 90 ms a scan here), and the decode time limit bounds whatever the cap still lets through.
constexpr int mostScans = 100;

/// Bytes of the coefficient buffer a progressive (or otherwise multi-scan) JPEG may need: the decoder keeps every
/// DCT coefficient of the whole picture at once, whatever size it is shown at. A 48-megapixel 4:2:0 photo needs
/// 144 MB; 256 MiB keeps every camera picture and refuses the few-byte files that claim a gigabyte.
constexpr qint64 coefficientBudget = 256LL * 1024 * 1024;

} // namespace pictureLimits

/// One JPEG frame component's sampling factors (1 to 4 each).
struct JpegSampling {
    int horizontal = 1;
    int vertical = 1;
};

/// What the header check found: the refusal, and the picture's stored size (the logical screen of a GIF; the
/// frame of a JPEG; the absolute height of a BMP), empty when unknown.
struct HeaderCheck {
    Refusal refusal = Refusal::None;
    PictureKind kind = PictureKind::Unknown;
    QSize size;
    int scans = 0; ///< JPEG only: start-of-scan markers before the end of the picture
};

/// The kind of picture whose file starts with these bytes (at least six are needed to tell a GIF).
[[nodiscard]] PictureKind pictureKind(QByteArrayView firstBytes);

/// The bytes of the coefficient buffer libjpeg allocates for a multi-scan frame of width x height pixels with
/// these components: per component, 64 coefficients of 2 bytes in every 8x8 block, the blocks rounded up to whole
/// sampling units.
[[nodiscard]] qint64 jpegCoefficientBytes(int width, int height, const std::vector<JpegSampling> &components);

/// Reads the header of the picture on device from its present position and applies the limits; fileSize is the
/// file's length in bytes. A JPEG is walked marker by marker to its end (entropy-coded data skipped, not decoded);
/// a GIF up to its first frame, the only one shown; a BMP only its headers. Reads only through device.
[[nodiscard]] HeaderCheck checkPictureHeader(QIODevice &device, qint64 fileSize);

} // namespace pictures
