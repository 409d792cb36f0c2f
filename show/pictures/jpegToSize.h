// JPEG photos decoded by libjpeg straight to the size they are shown at, and the row shrinker that brings rows of
// any decoder to that size as they come.
#pragma once

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

namespace pictures
{

/// The libjpeg scale (numerator over 8) that decodes a picture of natural size stored at least as large as target
/// in both directions, as few pixels as that allows: 1 to 8.
[[nodiscard]] int jpegScaleNumerator(QSize stored, QSize target);

/// Brings rows of width sourceWidth (three bytes a pixel: blue, green, red) to an image of target size one
/// row at a time, by the average of the area each target pixel covers: only the target image and two rows of sums
/// are held, never the whole source. Target no larger than the source in either direction.
class RowShrinker
{
public:
    RowShrinker(QSize source, QSize target);

    /// Adds the next source row; source.height() rows in all.
    void addRow(const uchar *row);

    /// The image once every row has been added; null if it could not be allocated or rows are missing.
    [[nodiscard]] QImage takeImage();

private:
    struct Share {
        int first; ///< the target column or row that takes the first part
        quint32 firstWeight;
        quint32 secondWeight; ///< the rest, to the next column or row
    };
    static std::vector<Share> sharesOf(int source, int target);
    /// The source columns of each target column: where they start and how many, with the weight of each.
    struct Span {
        int first;
        int count;
    };
    void spanColumns();
    void writeRow(int y);

    QSize source;
    QSize target;
    QImage image;
    std::vector<Span> spans;
    std::vector<quint32> columnWeights; ///< the spans' weights, one after another (three each with threeTaps)
    bool threeTaps = false;
    std::vector<Share> rows;
    std::vector<quint32> present; ///< the source rows of the target row being summed, three a pixel
    std::vector<quint32> next; ///< what the last source row gave the target row after it
    int sourceRow = 0;
};

/// Decodes the colour (YCbCr or RGB) JPEG open at fd, from its start, straight to target (stored orientation, no
/// larger than the picture), as Format_RGB32: the library scales it down by a power of its own, and RowShrinker
/// brings it to target as the rows come, so no image larger than target is ever held. Nothing when the file is no
/// such JPEG (greyscale, CMYK): another decoder must take it. A null image when it cannot be decoded or the image
/// would be over QImageReader's allocation limit.
[[nodiscard]] std::optional<QImage> decodeJpegToSize(int fd, QSize target);

} // namespace pictures
