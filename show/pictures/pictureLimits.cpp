#include "pictureLimits.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <optional>

namespace pictures
{

namespace
{

// Reads a device byte by byte through a buffer of its own, so that a walk over a large file costs one read per
// chunk and skipping entropy-coded data is a memchr.
class ByteStream
{
public:
    explicit ByteStream(QIODevice &source)
        : device(source)
    {
    }

    /// The next byte, or -1 at the end.
    int get()
    {
        if (at == buffer.size() && !refill())
            return -1;
        return uchar(buffer[at++]);
    }

    /// Skips count bytes; false when the file ends first.
    bool skip(qint64 count)
    {
        while (count > 0) {
            const qint64 available = buffer.size() - at;
            if (available >= count) {
                at += count;
                return true;
            }
            count -= available;
            at = buffer.size();
            if (!refill())
                return false;
        }
        return true;
    }

    /// Skips to just past the next 0xFF; false when the file ends first.
    bool skipPastFF()
    {
        for (;;) {
            const void *found = std::memchr(buffer.constData() + at, 0xFF, size_t(buffer.size() - at));
            if (found) {
                at = static_cast<const char *>(found) - buffer.constData() + 1;
                return true;
            }
            at = buffer.size();
            if (!refill())
                return false;
        }
    }

    /// A little-endian unsigned number of `bytes` bytes, or nothing at the end.
    std::optional<quint32> littleEndian(int bytes)
    {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int c = get();
            if (c < 0)
                return std::nullopt;
            value |= quint32(c) << (8 * i);
        }
        return value;
    }

    /// A big-endian 16-bit number, or nothing at the end.
    std::optional<int> bigEndian16()
    {
        const int high = get();
        const int low = get();
        if (low < 0)
            return std::nullopt;
        return high << 8 | low;
    }

private:
    bool refill()
    {
        constexpr qint64 chunk = qint64(64) * 1024;
        buffer = device.read(chunk);
        at = 0;
        return !buffer.isEmpty();
    }

    QIODevice &device;
    QByteArray buffer;
    qsizetype at = 0;
};

bool tooManyPixels(qint64 width, qint64 height)
{
    return width * height > pictureLimits::largestPicture;
}

// JPEG marker codes: the frame headers (every SOFn but the table markers DHT C4, JPG C8 and DAC CC), the scan
// header and the markers that carry no length.
constexpr int startOfImage = 0xD8;
constexpr int endOfImage = 0xD9;
constexpr int startOfScan = 0xDA;

bool isFrameHeader(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool carriesNoLength(int marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

struct JpegFrame {
    bool progressive = false;
    int width = 0;
    int height = 0;
    std::vector<JpegSampling> components;
};

// The frame header's fields after its length; the rest of the segment is skipped.
std::optional<JpegFrame> readFrame(ByteStream &in, int marker, int payload)
{
    JpegFrame frame;
    frame.progressive = (marker & 0x03) == 2; // SOF2, SOF6, SOF10, SOF14
    if (payload < 6 || in.get() < 0)
        return std::nullopt; // the sample precision
    const auto height = in.bigEndian16();
    const auto width = in.bigEndian16();
    const int count = in.get();
    constexpr int mostComponents = 10; // libjpeg's own limit
    if (!height || !width || count < 1 || count > mostComponents || payload < 6 + 3 * count)
        return std::nullopt;
    frame.width = *width;
    frame.height = *height;
    for (int i = 0; i < count; ++i) {
        in.get(); // the component's identifier
        const int factors = in.get();
        if (in.get() < 0) // its quantisation table
            return std::nullopt;
        const JpegSampling sampling{factors >> 4, factors & 0x0F};
        if (sampling.horizontal < 1 || sampling.horizontal > 4 || sampling.vertical < 1 || sampling.vertical > 4)
            return std::nullopt;
        frame.components.push_back(sampling);
    }
    if (!in.skip(payload - 6 - 3 * count))
        return std::nullopt;
    return frame;
}

// Skips entropy-coded data and returns the marker that ends it, or -1 at the end of the file. Inside the data a
// 0xFF is followed by 0x00 (a stuffed byte), a restart marker or more 0xFF fill; anything else is a marker.
int skipEntropyCodedData(ByteStream &in)
{
    for (;;) {
        if (!in.skipPastFF())
            return -1;
        int c = in.get();
        while (c == 0xFF)
            c = in.get();
        if (c < 0)
            return -1;
        if (c != 0x00 && !(c >= 0xD0 && c <= 0xD7))
            return c;
    }
}

// Walks the markers as libjpeg reads them: bytes that are no marker are passed over to the next 0xFF (libjpeg
// skips them with a warning), so scans cannot hide behind garbage; nothing after the end-of-image marker counts.
HeaderCheck checkJpeg(ByteStream &in)
{
    HeaderCheck check{Refusal::None, PictureKind::Jpeg, {}, 0};
    if (in.get() != 0xFF || in.get() != startOfImage)
        return {Refusal::Malformed, PictureKind::Jpeg, {}, 0};
    std::optional<JpegFrame> frame;
    int marker = 0; // a marker already read by the skip of a scan's data
    for (;;) {
        if (marker == 0) {
            if (!in.skipPastFF())
                break;
            do
                marker = in.get();
            while (marker == 0xFF);
            if (marker < 0)
                break;
        }
        const int code = marker;
        marker = 0;
        if (code == 0x00 || carriesNoLength(code))
            continue;
        if (code == endOfImage)
            break;
        if (code == startOfImage) {
            check.refusal = Refusal::Malformed;
            return check;
        }
        const auto length = in.bigEndian16();
        if (!length)
            break;
        if (*length < 2) {
            check.refusal = Refusal::Malformed;
            return check;
        }
        const int payload = *length - 2;
        if (isFrameHeader(code)) {
            if (frame) { // a second frame: libjpeg refuses it
                check.refusal = Refusal::Malformed;
                return check;
            }
            frame = readFrame(in, code, payload);
            if (!frame) {
                check.refusal = Refusal::Malformed;
                return check;
            }
            continue;
        }
        if (!in.skip(payload))
            break;
        if (code == startOfScan) {
            if (++check.scans > pictureLimits::mostScans) {
                check.refusal = Refusal::TooManyScans;
                return check;
            }
            marker = skipEntropyCodedData(in);
            if (marker < 0)
                break;
        }
    }
    if (!frame || frame->width == 0 || frame->height == 0) {
        check.refusal = Refusal::Malformed;
        return check;
    }
    check.size = QSize(frame->width, frame->height);
    if (tooManyPixels(frame->width, frame->height))
        check.refusal = Refusal::TooManyPixels;
    else if ((frame->progressive || check.scans > 1)
        && jpegCoefficientBytes(frame->width, frame->height, frame->components) > pictureLimits::coefficientBudget)
        check.refusal = Refusal::CoefficientsOverBudget;
    return check;
}

// Skips a chain of GIF data sub-blocks up to its empty terminator.
bool skipSubBlocks(ByteStream &in)
{
    for (;;) {
        const int length = in.get();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (!in.skip(length))
            return false;
    }
}

// Reads up to the first frame: only that one is shown, so later frames cost nothing and are not looked at. Qt's
// reader decodes into an image of the logical screen, grown to the frame when the screen says zero.
HeaderCheck checkGif(ByteStream &in)
{
    HeaderCheck check{Refusal::Malformed, PictureKind::Gif, {}, 0};
    if (!in.skip(6))
        return check;
    const auto screenWidth = in.littleEndian(2);
    const auto screenHeight = in.littleEndian(2);
    const int flags = in.get();
    if (!screenWidth || !screenHeight || flags < 0 || !in.skip(2))
        return check;
    if ((flags & 0x80) && !in.skip(3LL * (2 << (flags & 0x07))))
        return check;
    for (;;) {
        const int block = in.get();
        if (block == 0x21) { // an extension: its label, then sub-blocks
            if (in.get() < 0 || !skipSubBlocks(in))
                return check;
        } else if (block == 0x2C) { // the first frame
            const auto left = in.littleEndian(2);
            const auto top = in.littleEndian(2);
            const auto width = in.littleEndian(2);
            const auto height = in.littleEndian(2);
            if (!height)
                return check;
            const qint64 w = std::max<qint64>(*screenWidth, qint64(*left) + *width);
            const qint64 h = std::max<qint64>(*screenHeight, qint64(*top) + *height);
            check.size = QSize(int(*screenWidth ? *screenWidth : w), int(*screenHeight ? *screenHeight : h));
            if (w == 0 || h == 0)
                return check;
            check.refusal = tooManyPixels(w, h) ? Refusal::TooManyPixels : Refusal::None;
            return check;
        } else {
            return check; // the trailer, the end of the file or junk before any frame
        }
    }
}

// The file and information headers of a BMP. Uncompressed rows (and bit fields) take a known room, so a file that
// cannot hold the rows its header claims is refused: the reader would allocate the whole picture for a few bytes.
// Run-length encoded rows have no such bound (runs and jumps cover any area in a few bytes): those are bounded by
// the pixel cap alone.
HeaderCheck checkBmp(ByteStream &in, qint64 fileSize)
{
    HeaderCheck check{Refusal::Malformed, PictureKind::Bmp, {}, 0};
    constexpr qint64 fileHeaderSize = 14;
    if (!in.skip(10))
        return check;
    const auto dataOffset = in.littleEndian(4);
    const auto headerSize = in.littleEndian(4);
    if (!dataOffset || !headerSize)
        return check;
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    constexpr quint32 coreHeaderSize = 12; // the OS/2 header: 16-bit sizes, no compression
    constexpr quint32 infoHeaderSize = 40;
    if (*headerSize == coreHeaderSize) {
        const auto w = in.littleEndian(2);
        const auto h = in.littleEndian(2);
        const auto planes = in.littleEndian(2);
        const auto bits = in.littleEndian(2);
        if (!bits || !planes)
            return check;
        width = *w;
        height = *h;
        bitsPerPixel = *bits;
    } else if (*headerSize >= infoHeaderSize) {
        const auto w = in.littleEndian(4);
        const auto h = in.littleEndian(4);
        const auto planes = in.littleEndian(2);
        const auto bits = in.littleEndian(2);
        const auto method = in.littleEndian(4);
        if (!method || !bits || !planes)
            return check;
        width = qint32(*w);
        height = qint32(*h);
        bitsPerPixel = *bits;
        compression = *method;
    } else {
        return check;
    }
    height = height < 0 ? -height : height; // a negative height stores the rows top down
    if (width <= 0 || height <= 0)
        return check;
    check.size = QSize(int(width), int(height));
    if (tooManyPixels(width, height)) {
        check.refusal = Refusal::TooManyPixels;
        return check;
    }
    check.refusal = Refusal::None;
    constexpr quint32 uncompressed = 0;
    constexpr quint32 bitFields = 3;
    constexpr quint32 alphaBitFields = 6;
    if (compression != uncompressed && compression != bitFields && compression != alphaBitFields)
        return check;
    if (bitsPerPixel == 0 || bitsPerPixel > 32) {
        check.refusal = Refusal::Malformed;
        return check;
    }
    // Rows are padded to four bytes; the last one's padding may be missing in a file that is otherwise whole.
    const qint64 rowBits = width * bitsPerPixel;
    const qint64 rowBytes = (rowBits + 31) / 32 * 4;
    const qint64 rows =
        std::max<qint64>(*dataOffset, fileHeaderSize + *headerSize) + rowBytes * (height - 1) + (rowBits + 7) / 8;
    if (rows > fileSize)
        check.refusal = Refusal::DataShorterThanHeader;
    return check;
}

} // namespace

PictureKind pictureKind(QByteArrayView firstBytes)
{
    if (firstBytes.startsWith("\xFF\xD8"))
        return PictureKind::Jpeg;
    if (firstBytes.startsWith("GIF87a") || firstBytes.startsWith("GIF89a"))
        return PictureKind::Gif;
    if (firstBytes.startsWith("BM"))
        return PictureKind::Bmp;
    return PictureKind::Unknown;
}

qint64 jpegCoefficientBytes(int width, int height, const std::vector<JpegSampling> &components)
{
    constexpr qint64 blockSide = 8;
    constexpr qint64 bytesPerBlock = qint64(64) * 2;
    int widest = 1;
    int tallest = 1;
    for (const JpegSampling &c : components) {
        widest = std::max(widest, c.horizontal);
        tallest = std::max(tallest, c.vertical);
    }
    const auto roundUp = [](qint64 value, qint64 step) {
        return (value + step - 1) / step * step;
    };
    qint64 total = 0;
    for (const JpegSampling &c : components) {
        const qint64 across = (qint64(width) * c.horizontal + widest * blockSide - 1) / (widest * blockSide);
        const qint64 down = (qint64(height) * c.vertical + tallest * blockSide - 1) / (tallest * blockSide);
        total += roundUp(across, c.horizontal) * roundUp(down, c.vertical) * bytesPerBlock;
    }
    return total;
}

HeaderCheck checkPictureHeader(QIODevice &device, qint64 fileSize)
{
    const PictureKind kind = pictureKind(device.peek(6));
    ByteStream in(device);
    switch (kind) {
    case PictureKind::Jpeg:
        return checkJpeg(in);
    case PictureKind::Gif:
        return checkGif(in);
    case PictureKind::Bmp:
        return checkBmp(in, fileSize);
    case PictureKind::Unknown:
        break;
    }
    return {Refusal::Malformed, PictureKind::Unknown, {}, 0};
}

} // namespace pictures
