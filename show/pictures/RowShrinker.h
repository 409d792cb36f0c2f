// The resampler every decoder feeds: rows brought to the shown size as they come, filtered in linear light, so
// that no decoder ever holds a picture larger than the screen.
#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

namespace pictures
{

/// The format of every image the pipeline hands the show: three bytes a pixel hold an opaque picture in three
/// quarters of what RGB32 takes, and the raster engine draws it about as fast.
constexpr QImage::Format shownFormat = QImage::Format_RGB888;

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

/// Brings rows of width sourceWidth (three bytes a pixel: blue, green, red, sRGB-encoded) to an image of target
/// size in shownFormat, one row at a time, by a cubic filter (Mitchell-Netravali) in linear light: only the target
/// image and a ring of rows already filtered across are held, never the whole source. A source of the target's size
/// is copied unfiltered.
class RowShrinker
{
public:
    /// bandCount: how many strips of target columns are filtered side by side on worker threads; 0 chooses by the
    /// picture's size (one, on the caller's thread, for a small picture).
    RowShrinker(QSize sourceSize, QSize target, int bandCount = 0);
    ~RowShrinker();
    RowShrinker(const RowShrinker &) = delete;
    RowShrinker &operator=(const RowShrinker &) = delete;

    /// Adds the next source row; source.height() rows in all. With several bands the rows are handed to the
    /// workers in batches while the caller decodes the next ones.
    void addRow(const uchar *row);

    /// Where a decoder may write the next source row itself (source.width() * 3 bytes), saving the copy addRow
    /// makes; addNextRow() then adds it.
    [[nodiscard]] uchar *nextRow();
    void addNextRow();

    /// The image once every row has been added; null if it could not be allocated or rows are missing.
    [[nodiscard]] QImage takeImage();

private:
    class Band;
    class Workers;
    void take(const uchar *row);

    QSize source;
    QImage image;
    bool copying = false; ///< the source is of the target's size
    std::vector<std::unique_ptr<Band>> bands;
    std::unique_ptr<Workers> workers; ///< null: the one band filters as rows are added
    std::vector<uchar> spareRow; ///< nextRow()'s row without workers
    int sourceRow = 0;
};

/// image brought to target by Qt's smooth scaling, for a picture shown larger than it is stored, in shownFormat.
[[nodiscard]] QImage enlarged(const QImage &image, QSize target);

} // namespace pictures
