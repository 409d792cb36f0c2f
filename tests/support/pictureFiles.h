// Picture files for the tests, made by code: JPEG, GIF, BMP and PNG of a given size, hostile claims, FIFOs.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

/// Writes a picture of the given size to a host path, in the format its ending names (jpg, gif, bmp, png).
/// Returns whether it was written.
bool writePicture(const QString &hostPath, QSize size, const QColor &colour = QColor(200, 120, 40));

/// The bytes of a picture as writePicture writes it.
[[nodiscard]] QByteArray pictureBytes(QSize size, const QString &ending = QStringLiteral("jpg"));

/// Writes bytes to a host path given as bytes (any bytes: not every name survives decoding). Returns whether the
/// whole of them was written.
bool writeBytes(const QByteArray &hostPath, const QByteArray &bytes);
bool writeBytes(const QString &hostPath, const QByteArray &bytes);

/// Appends value to out as a little-endian number of the given number of bytes.
void putLe(QByteArray &out, quint32 value, int bytes);

/// A small JPEG whose frame header claims another size; the data after it is the small picture's.
[[nodiscard]] QByteArray jpegClaiming(QSize claimed);

/// An uncompressed 24-bit BMP; a negative height stores the rows top first. Rows given top first.
[[nodiscard]] QByteArray bmpFile(int width, int height, const QList<QColor> &rowsTopFirst);

/// Replaces whatever is at a host path by a named pipe. Returns whether it was made.
bool makeFifo(const QString &hostPath);

/// Turns the file at a host path into one a show may meet in place of a picture: "text", "empty", "fifo",
/// "deleted", "png inside" or "huge claim" (a JPEG header claiming 30000 x 30000). Returns whether it was made.
bool makeUnloadable(const QString &kind, const QString &hostPath);

/// What a JPEG written by writeJpeg holds.
struct JpegRecipe {
    QSize size;
    int components = 3; ///< 1 grey, 3 YCbCr (4:2:0), 4 CMYK
    bool progressive = false;
    int quality = 90;
    QByteArray iccProfile = {}; ///< embedded as libjpeg writes it, in chunks of at most 65519 bytes
    bool adobeMarker = true; ///< CMYK only: Adobe's marker, by which readers take 255 as no ink
};

/// Writes a JPEG through libjpeg, one row at a time from row(y, bytes), each row size.width() x components bytes
/// (grey; red, green, blue; or C, M, Y, K): pictures of any size without holding them whole. Returns whether it
/// was written.
bool writeJpeg(const QString &hostPath, const JpegRecipe &recipe, const std::function<void(int y, uchar *row)> &row);

/// A JPEG of a few hundred bytes that claims a frame of `claimed` with `components` components (3 or 4) and holds
/// one baseline scan of the first component only: libjpeg must keep the coefficients of the whole frame to wait for
/// the scans of the others, though the file has one scan and no progressive frame.
[[nodiscard]] QByteArray jpegOneScanOfMany(QSize claimed, int components);

/// What a child process did: whether its work succeeded, and how far its resident memory rose above what it had
/// at the start (kilobytes, from /proc: VmHWM after the peak was reset, less VmRSS then).
struct ChildRun {
    bool exited = false; ///< the child ended by itself (no crash, no signal)
    bool succeeded = false;
    qint64 peakGrowthKiB = -1;
};

/// Runs work in a forked child process and reports its peak memory. The child runs only work, then ends at once.
[[nodiscard]] ChildRun runInChild(const std::function<bool()> &work);

/// A frame after the first of an animated GIF.
struct GifFrameRecipe {
    QRect frame = {};
    QByteArray indices = {}; ///< its pixels, rows top first
    int delay = 0; ///< hundredths of a second
    int disposal = 0; ///< 0 to 3
    int transparent = -1;
    QList<QRgb> palette = {}; ///< a local table; empty: the global one
    bool interlaced = false; ///< its rows stored in the four passes
    bool cutShort = false; ///< the file ends half-way through this frame's data
    QByteArray codes = {}; ///< its data as given, in place of the indices' LZW codes
};

/// A GIF of our own making, compressed with real LZW codes (growing to 12 bits, the table full and kept).
struct GifRecipe {
    QSize screen = {}; ///< the logical screen; zero to let the frame decide
    QRect frame = {}; ///< where the first frame sits
    QList<QRgb> palette = {}; ///< the global table (2, 4, ... 256 entries)
    QByteArray indices = {}; ///< the frame's pixels, its rows top first
    bool interlaced = false;
    int transparent = -1;
    int background = 0;
    int delay = 0; ///< the first frame's, hundredths of a second
    int disposal = 0; ///< the first frame's
    std::optional<int> repeats = {}; ///< a NETSCAPE2.0 loop count: 0 for ever
    QByteArray iccProfile = {}; ///< in an ICCRGBG1 extension
    QList<GifFrameRecipe> later = {}; ///< the frames after the first
};

[[nodiscard]] QByteArray gifBytes(const GifRecipe &recipe);
