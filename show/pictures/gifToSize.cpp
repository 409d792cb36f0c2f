// GIF pictures decoded row by row into the row shrinker: the first frame's LZW codes turned into rows of the
// logical screen, the background around them, as they come.
#include "gifToSize.h"

#include "RowShrinker.h"
#include "gifBlocks.h"
#include "pictureLimits.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pictures
{

namespace
{

using namespace gifBlocks;

struct Frame {
    QRect area; ///< on the logical screen
    bool interlaced = false;
    int transparent = -1; ///< the transparent index, or -1
};

// Blocks up to the first frame: a graphic control extension gives its transparent index, others are passed over.
std::optional<Frame> readUpToFrame(ByteStream &in, Frame frame)
{
    for (;;) {
        const int block = in.get();
        if (block != 0x21)
            return block == 0x2C ? std::optional(frame) : std::nullopt;
        const int label = in.get();
        SubBlocks data(in);
        if (label == 0xF9)
            frame.transparent = readControl(data).transparent;
        else
            data.skipRest();
    }
}

// The screen's rows in order: background rows up to the frame, the frame's rows composited, background after.
class Compositor
{
public:
    Compositor(QSize screenSize, const Frame &frameInfo, const Palette &colours, uchar background[3], RowShrinker &rows)
        : screen(screenSize)
        , frame(frameInfo)
        , palette(colours)
        , shrinker(rows)
        , line(size_t(screenSize.width()) * 3)
        , plain(size_t(screenSize.width()) * 3)
    {
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = background[i % 3];
        visible = frame.area.intersected(QRect(QPoint(0, 0), screen));
    }

    /// The frame's row at frameRow (its own coordinates), indices of the frame's width.
    void frameRow(int frameRow, const uchar *indices)
    {
        const int y = frame.area.top() + frameRow;
        if (y < next || y >= screen.height())
            return;
        backgroundUpTo(y);
        line = plain;
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const int index = indices[x - frame.area.left()];
            uchar *out = line.data() + 3 * size_t(x);
            if (index == frame.transparent) {
                out[0] = out[1] = out[2] = 0;
            } else {
                const uchar *colour = palette.bgr + 3 * size_t(index);
                std::copy(colour, colour + 3, out);
            }
        }
        shrinker.addRow(line.data());
        ++next;
    }

    void backgroundUpTo(int end)
    {
        for (; next < qMin(end, screen.height()); ++next)
            shrinker.addRow(plain.data());
    }

    [[nodiscard]] const QRect &visibleArea() const
    {
        return visible;
    }

private:
    QSize screen;
    Frame frame;
    const Palette &palette;
    RowShrinker &shrinker;
    std::vector<uchar> line;
    std::vector<uchar> plain;
    QRect visible;
    int next = 0; ///< the next screen row to give
};

// Decodes the frame's image data into the compositor, row by row; where it ends goes to frameEnd when the data
// is whole.
bool decodeFrameRows(ByteStream &in, const Frame &frame, Compositor &compositor, qint64 *frameEnd)
{
    const QRect visible = compositor.visibleArea();
    const int minimumSize = in.get();
    SubBlocks data(in);
    // Rows of the frame's width; an interlaced frame keeps the rows that can show until the last pass.
    const int frameWidth = frame.area.width();
    const int keptRows = qMax(1, frame.interlaced ? visible.bottom() + 1 - frame.area.top() : 1);
    // calloc: a large block comes as fresh zero pages, so rows the data never reach cost no memory.
    const std::unique_ptr<uchar, decltype(&std::free)> kept(
        static_cast<uchar *>(std::calloc(size_t(frameWidth) * size_t(keptRows), 1)), &std::free);
    uchar *rows = kept.get();
    if (!rows)
        return false;
    const int frameHeight = frame.area.height();
    // The place of the next pixel, counted along rather than divided out for each pixel.
    int column = 0, row = 0, y = frame.interlaced ? interlacedRow(0, frameHeight) : 0;
    const bool read = decodeLzw(data, minimumSize, [&](int index) {
        if (row >= frameHeight)
            return;
        if (y < keptRows)
            rows[size_t(y) * size_t(frameWidth) + size_t(column)] = uchar(index);
        if (++column < frameWidth)
            return;
        column = 0;
        if (!frame.interlaced)
            compositor.frameRow(row, rows);
        if (++row < frameHeight && frame.interlaced)
            y = interlacedRow(row, frameHeight);
    });
    if (!read)
        return false;
    data.skipRest();
    if (frameEnd && !data.truncated())
        *frameEnd = in.position();
    if (frame.interlaced)
        for (int y = 0; y < keptRows; ++y)
            compositor.frameRow(y, rows + size_t(y) * size_t(frameWidth));
    return true;
}

} // namespace

QImage decodeGifToSize(QIODevice &device, QSize target, qint64 *frameEnd)
{
    ByteStream in(device);
    if (!in.skip(6))
        return {};
    const auto screenWidth = in.littleEndian(2);
    const auto screenHeight = in.littleEndian(2);
    const int flags = in.get();
    const int backgroundIndex = in.get();
    Palette global;
    if (in.get() < 0 || !screenWidth || !screenHeight || !readTable(in, flags, global))
        return {};
    std::optional<Frame> frame = readUpToFrame(in, Frame{});
    const auto left = in.littleEndian(2), top = in.littleEndian(2), width = in.littleEndian(2);
    const auto height = in.littleEndian(2);
    const int frameFlags = in.get();
    Palette local = global;
    if (!frame || frameFlags < 0 || !readTable(in, frameFlags, local) || *width == 0 || *height == 0)
        return {};
    frame->area = QRect(int(*left), int(*top), int(*width), int(*height));
    frame->interlaced = frameFlags & 0x40;
    const QSize screen(*screenWidth ? int(*screenWidth) : frame->area.right() + 1,
        *screenHeight ? int(*screenHeight) : frame->area.bottom() + 1);
    if (target.isEmpty() || target.width() > screen.width() || target.height() > screen.height()
        || qint64(screen.width()) * screen.height() > pictureLimits::largestPicture)
        return {};
    uchar background[3] = {};
    if (frame->transparent < 0 && (flags & 0x80))
        std::copy_n(global.bgr + 3 * size_t(backgroundIndex), 3, background);
    RowShrinker shrinker(screen, target);
    Compositor compositor(screen, *frame, local, background, shrinker);
    if (!decodeFrameRows(in, *frame, compositor, frameEnd))
        return {};
    compositor.backgroundUpTo(screen.height());
    return shrinker.takeImage();
}

} // namespace pictures
