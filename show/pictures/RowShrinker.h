// The resampler every decoder feeds: rows brought to the shown size as they come, by the average of the area each
// shown pixel covers, so that no decoder ever holds a picture larger than the screen.
#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace pictures
{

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

} // namespace pictures
