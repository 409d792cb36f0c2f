// The pieces of the GIF format both GIF decoders read: sub-blocks, colour tables, LZW codes, interlaced rows, and
// an outline of the file (its loop count, its colour profile, whether a second frame follows) read around decoding.
#pragma once

#include "ByteStream.h"
#include "RowShrinker.h"

#include <QByteArray>
#include <QSize>

#include <optional>
#include <vector>

class QIODevice;

namespace pictures::gifBlocks
{

/// The data sub-blocks after an extension's label or a frame's code size as one stream of bytes, ending at the
/// empty block or the end of the file.
class SubBlocks
{
public:
    explicit SubBlocks(ByteStream &stream)
        : in(stream)
    {
    }
    /// The next byte, or -1 at the end of the chain.
    int get()
    {
        while (left == 0) {
            if (ended)
                return -1;
            left = in.get();
            ended = left <= 0;
            cutShort = left < 0;
            if (ended)
                return -1;
        }
        --left;
        const int byte = in.get();
        if (byte < 0)
            ended = cutShort = true;
        return byte;
    }
    /// Reads to the end of the chain.
    void skipRest()
    {
        while (get() >= 0) { }
    }
    /// The file ended inside the chain, before its empty block.
    [[nodiscard]] bool truncated() const
    {
        return cutShort;
    }

private:
    ByteStream &in;
    int left = 0;
    bool ended = false;
    bool cutShort = false;
};

/// Reads the colour table that flags announce (none when its top bit is clear) into palette; false at the end of
/// the file.
bool readTable(ByteStream &in, int flags, Palette &palette);

/// The row of the frame that the n-th decoded row is, in the four passes of an interlaced frame.
[[nodiscard]] int interlacedRow(int n, int height);

/// The graphic control extension's values for the frame after it.
struct Control {
    int transparent = -1; ///< the transparent index, or -1
    int disposal = 0; ///< 0 or 1 leave the frame, 2 restores the background, 3 the canvas as it was before
    int delayHundredths = 0;
};

/// Reads a graphic control extension's sub-blocks (after its label).
[[nodiscard]] Control readControl(SubBlocks &data);

/// What a GIF holds, read through its blocks without decoding a pixel.
struct Outline {
    bool animated = false; ///< a second frame follows the first (readToSecondFrame)
    /// From the NETSCAPE2.0 extension: how many times the frames are shown again after the first time, 0 for ever;
    /// nothing without the extension (once).
    std::optional<int> repeats;
    QByteArray iccProfile; ///< from the ICCRGBG1 extension; empty without one or when it is too large
    int firstDelayHundredths = 0; ///< the first frame's delay
    qint64 firstBlock = 0; ///< where the blocks after the global colour table start
};

/// Reads device from its start up to the first frame's descriptor.
[[nodiscard]] Outline outlineOf(QIODevice &device);

/// Reads device from afterFirst, just past the first frame's data, up to the second frame's descriptor: whether
/// the GIF is animated, and the application extensions on the way.
void readToSecondFrame(QIODevice &device, qint64 afterFirst, Outline &outline);

/// LZW codes of minimumSize + 1 bits and up to 12, least significant bit first; each pixel goes to pixel() as a
/// byte. False on a code no encoder writes; the data ending without its end code is the frame as far as it goes.
template <typename Pixel> bool decodeLzw(SubBlocks &data, int minimumSize, Pixel pixel)
{
    if (minimumSize < 1 || minimumSize > 11)
        return false;
    const int clear = 1 << minimumSize;
    std::vector<quint16> prefix(4096);
    std::vector<uchar> suffix(4096), stack(4097);
    int size = minimumSize + 1, next = clear + 2, previous = -1, first = 0;
    quint32 bits = 0;
    int held = 0;
    for (;;) {
        while (held < size) {
            const int byte = data.get();
            if (byte < 0)
                return true;
            bits |= quint32(byte) << held;
            held += 8;
        }
        const int code = int(bits & ((1u << size) - 1));
        bits >>= size;
        held -= size;
        if (code == clear) {
            size = minimumSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == clear + 1)
            return true;
        if (previous < 0) {
            if (code >= clear)
                return false;
            pixel(uchar(code)); // wide codes reach past 255: a colour table has 256 entries at most
            previous = first = code;
            continue;
        }
        int depth = 0;
        int walk = code;
        if (code >= next) { // the code being defined: the previous string and its own first byte
            if (code > next)
                return false;
            stack[size_t(depth++)] = uchar(first);
            walk = previous;
        }
        while (walk >= clear) {
            stack[size_t(depth++)] = suffix[size_t(walk)];
            walk = prefix[size_t(walk)];
        }
        first = walk;
        stack[size_t(depth++)] = uchar(first);
        while (depth > 0)
            pixel(stack[size_t(--depth)]);
        if (next < 4096) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = uchar(first);
            if (++next == (1 << size) && size < 12)
                ++size;
        }
        previous = code;
    }
}

} // namespace pictures::gifBlocks
