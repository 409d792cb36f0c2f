// The limits a picture must pass before it is decoded, read from its header: what a file may claim (pixels, scans,
// memory) so that a few hostile bytes cannot cost gigabytes or minutes.
#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QtGlobal>

#include <optional>
#include <vector>

class QIODevice;

namespace pictures
{

class ByteStream;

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

/// Nor a side beyond this, the most a JPEG or GIF can hold: the decoders keep a row's sums and a share per row.
constexpr qint64 largestSide = 65535;

/// Scans beyond this are refused. Encoders write 6 (greyscale) to 10 (colour) scans with libjpeg's own progression,
/// scan-optimising ones about as many; libjpeg-turbo's fuzzers stop at 500. A tenfold margin over what encoders
/// write, and a fifth of the fuzzers' cap: every scan is a pass over the picture (a 48-megapixel photo takes about
/// 90 ms a scan here), and the decode time limit bounds whatever the cap still lets through.
constexpr int mostScans = 100;

/// The coefficient buffer a multi-scan JPEG may always have: the decoder keeps every DCT coefficient of the whole
/// picture at once, whatever size it is shown at. 256 MiB hold a 48-megapixel 4:2:0 photo (144 MB) and a 33-megapixel
/// 4:4:4 one, whatever they compress to.
constexpr qint64 smallestCoefficientBudget = 256LL * 1024 * 1024;

/// Beyond that, this many bytes of buffer for each byte of the file, so that no file costs more than a few hundred
/// megabytes and twice its own size. A real photo takes two to four bits a pixel against the buffer's 24 (4:2:0) to
/// 48 (4:4:4): a 100-megapixel 4:2:0 photo of 25 MB needs 300 MB and has 306; a decode bomb claims thousands of times
/// its size.
constexpr qint64 coefficientsPerFileByte = 2;

/// Whatever the file, the buffer takes at most this share (one in n) of the memory the system has available: the
/// show may decode the next picture while one is shown.
constexpr qint64 availableMemoryShare = 4;

} // namespace pictureLimits

/// The bytes of coefficient buffer a multi-scan JPEG of fileSize bytes may have on a system with availableBytes of
/// memory available (negative: unknown, no bound from it).
[[nodiscard]] qint64 coefficientBudget(qint64 fileSize, qint64 availableBytes);

/// The memory the system has available now, in bytes (MemAvailable, or the free pages); -1 when it cannot tell.
[[nodiscard]] qint64 availableMemory();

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

/// What a BMP's file and information headers say, as stored (the OS/2 header's fields widened).
struct BmpHeader {
    quint32 dataOffset = 0; ///< where the rows start, from the start of the file
    quint32 headerSize = 0; ///< of the information header: 12 (OS/2), 40 or more
    qint64 width = 0;
    qint64 height = 0; ///< negative for rows stored top first
    int bitsPerPixel = 0;
    quint32 compression = 0; ///< 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
    quint32 coloursUsed = 0; ///< palette entries; 0: as many as the bits allow
    quint32 masks[3] = {}; ///< red, green, blue of bit-field pixels; zero when the header gives none

    [[nodiscard]] int paletteEntryBytes() const
    {
        return headerSize == 12 ? 3 : 4;
    }
    /// Where the palette starts: after the headers and the masks that follow a 40-byte header.
    [[nodiscard]] qint64 paletteOffset() const;
};

/// BMP compression methods.
namespace bmpCompression
{
constexpr quint32 none = 0;
constexpr quint32 rle8 = 1;
constexpr quint32 rle4 = 2;
constexpr quint32 bitFields = 3;
constexpr quint32 alphaBitFields = 6;
} // namespace bmpCompression

/// Reads a BMP's file and information headers (and the masks after a 40-byte one) from the start of the file;
/// nothing when they are cut short or of an unknown kind.
[[nodiscard]] std::optional<BmpHeader> readBmpHeader(ByteStream &in);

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
