// The resampler every decoder feeds: rows brought to the shown size as they come, by the average of the area each
// shown pixel covers, so that no decoder ever holds a picture larger than the screen.
#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

namespace pictures
{

/// A colour table of up to 256 entries as blue, green, red; entries not given are black.
struct Palette {
    uchar bgr[256 * 3] = {};

    /// Writes count pixels of the given indices as blue, green, red.
    void paint(const uchar *indices, int count, uchar *out) const
    {
        for (int i = 0; i < count; ++i, out += 3) {
            const uchar *colour = bgr + 3 * size_t(indices[i]);
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
        }
    }
};

/// Brings rows of width sourceWidth (three bytes a pixel: blue, green, red) to an image of target size one
/// row at a time, by the average of the area each target pixel covers: only the target image and two rows of sums
/// are held, never the whole source. Target no larger than the source in either direction.
class RowShrinker
{
public:
    RowShrinker(QSize source, QSize target);
    ~RowShrinker();
    RowShrinker(const RowShrinker &) = delete;
    RowShrinker &operator=(const RowShrinker &) = delete;

    /// Adds the next source row; source.height() rows in all. For a large source the rows are summed on a thread
    /// of the shrinker's own, in batches, while the caller decodes the next ones.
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
    void sumRow(const uchar *row);
    void writeRow(int y);

    class Pipeline;
    std::unique_ptr<Pipeline> pipeline; ///< the thread that sums, for a large source; null: summed as added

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
