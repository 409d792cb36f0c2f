// The limits a picture must pass before it is decoded: its header read (a JPEG's markers walked to its end, a GIF
// to its first frame, a BMP's headers) and checked against the caps on pixels, scans and memory.
#include "pictureLimits.h"

#include "ByteStream.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <unistd.h>

namespace pictures
{

namespace
{

bool tooManyPixels(qint64 width, qint64 height)
{
    return width * height > pictureLimits::largestPicture || width > pictureLimits::largestSide
        || height > pictureLimits::largestSide;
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

struct JpegWalk {
    std::optional<JpegFrame> frame;
    int scans = 0;
    Refusal refusal = Refusal::None;
};

// The code of the next marker, past the bytes before it and any fill; -1 at the end of the file.
int nextMarker(ByteStream &in)
{
    if (!in.skipPastFF())
        return -1;
    int marker = in.get();
    while (marker == 0xFF)
        marker = in.get();
    return marker;
}

// Reads the segment of a marker that carries a length: a frame header is kept, a scan counted and its data skipped.
// Returns the marker that ended a scan's data, 0 when the next one is still to be found, -1 to stop the walk.
int readSegment(ByteStream &in, int code, JpegWalk &walk)
{
    const auto length = in.bigEndian16();
    if (!length)
        return -1;
    if (*length < 2) {
        walk.refusal = Refusal::Malformed;
        return -1;
    }
    const int payload = *length - 2;
    if (isFrameHeader(code)) {
        walk.frame = walk.frame ? std::nullopt : readFrame(in, code, payload); // libjpeg refuses a second frame
        if (!walk.frame)
            walk.refusal = Refusal::Malformed;
        return walk.frame ? 0 : -1;
    }
    if (!in.skip(payload))
        return -1;
    if (code != startOfScan)
        return 0;
    if (++walk.scans > pictureLimits::mostScans) {
        walk.refusal = Refusal::TooManyScans;
        return -1;
    }
    return skipEntropyCodedData(in);
}

// The verdict on a whole walk: a frame within the pixel cap and, when it has several scans, the coefficient budget.
Refusal jpegRefusal(const JpegWalk &walk, qint64 fileSize)
{
    if (walk.refusal != Refusal::None)
        return walk.refusal;
    const std::optional<JpegFrame> &frame = walk.frame;
    if (!frame || frame->width == 0 || frame->height == 0)
        return Refusal::Malformed;
    if (tooManyPixels(frame->width, frame->height))
        return Refusal::TooManyPixels;
    if ((frame->progressive || walk.scans > 1)
        && jpegCoefficientBytes(frame->width, frame->height, frame->components)
            > coefficientBudget(fileSize, availableMemory()))
        return Refusal::CoefficientsOverBudget;
    return Refusal::None;
}

// Walks the markers as libjpeg reads them: bytes that are no marker are passed over to the next 0xFF (libjpeg
// skips them with a warning), so scans cannot hide behind garbage; nothing after the end-of-image marker counts.
// Only a cheap early refusal: the decoder checks the coefficient buffer again from libjpeg's own state.
HeaderCheck checkJpeg(ByteStream &in, qint64 fileSize)
{
    if (in.get() != 0xFF || in.get() != startOfImage)
        return {Refusal::Malformed, PictureKind::Jpeg, {}, 0};
    JpegWalk walk;
    int marker = 0; // a marker already read by the skip of a scan's data
    while (marker >= 0 && walk.refusal == Refusal::None) {
        const int code = marker ? marker : nextMarker(in);
        marker = 0;
        if (code < 0 || code == endOfImage)
            break;
        if (code == startOfImage)
            walk.refusal = Refusal::Malformed; // a picture inside the picture
        else if (code != 0x00 && !carriesNoLength(code))
            marker = readSegment(in, code, walk);
    }
    HeaderCheck check{jpegRefusal(walk, fileSize), PictureKind::Jpeg, {}, walk.scans};
    if (walk.frame && walk.refusal == Refusal::None && check.refusal != Refusal::Malformed)
        check.size = QSize(walk.frame->width, walk.frame->height);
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

// Uncompressed rows (and bit fields) take a known room, so a file that cannot hold the rows its header claims is
// refused: the decoder would read rows that are not there. Run-length encoded rows have no such bound (runs and
// jumps cover any area in a few bytes): those are bounded by the pixel cap alone.
Refusal bmpRefusal(const BmpHeader &header, qint64 fileSize)
{
    const qint64 width = header.width;
    const qint64 height = std::abs(header.height); // a negative height stores the rows top down
    if (width <= 0 || height <= 0)
        return Refusal::Malformed;
    if (tooManyPixels(width, height))
        return Refusal::TooManyPixels;
    using namespace bmpCompression;
    if (header.compression != none && header.compression != bitFields && header.compression != alphaBitFields)
        return Refusal::None;
    if (header.bitsPerPixel <= 0 || header.bitsPerPixel > 32)
        return Refusal::Malformed;
    // Rows are padded to four bytes; the last one's padding may be missing in a file that is otherwise whole.
    constexpr qint64 fileHeaderSize = 14;
    const qint64 rowBits = width * header.bitsPerPixel;
    const qint64 rowBytes = (rowBits + 31) / 32 * 4;
    const qint64 rows = std::max<qint64>(header.dataOffset, fileHeaderSize + header.headerSize)
        + rowBytes * (height - 1) + (rowBits + 7) / 8;
    return rows > fileSize ? Refusal::DataShorterThanHeader : Refusal::None;
}

HeaderCheck checkBmp(ByteStream &in, qint64 fileSize)
{
    HeaderCheck check{Refusal::Malformed, PictureKind::Bmp, {}, 0};
    const std::optional<BmpHeader> header = readBmpHeader(in);
    if (!header)
        return check;
    check.refusal = bmpRefusal(*header, fileSize);
    if (header->width > 0 && header->height != 0)
        check.size = QSize(int(header->width), int(std::abs(header->height)));
    return check;
}

// The rest of an information header of 40 bytes or more, after its size: sizes, planes, bits, compression, the
// palette's length and the masks of the longer headers.
std::optional<BmpHeader> readInfoHeader(ByteStream &in, BmpHeader header)
{
    const auto w = in.littleEndian(4);
    const auto h = in.littleEndian(4);
    const auto planes = in.littleEndian(2);
    const auto bits = in.littleEndian(2);
    const auto method = in.littleEndian(4);
    if (!method || !bits || !planes || !in.skip(12))
        return std::nullopt; // the image size and resolutions
    const auto colours = in.littleEndian(4);
    if (!colours || !in.skip(4))
        return std::nullopt; // the important colours
    header.width = qint32(*w);
    header.height = qint32(*h);
    header.bitsPerPixel = int(*bits);
    header.compression = *method;
    header.coloursUsed = *colours;
    constexpr quint32 infoHeaderSize = 40;
    const bool masksFollow = header.headerSize > infoHeaderSize || header.compression == bmpCompression::bitFields
        || header.compression == bmpCompression::alphaBitFields;
    for (int i = 0; masksFollow && i < 3; ++i) {
        const auto mask = in.littleEndian(4);
        header.masks[i] = mask.value_or(0);
    }
    return header;
}

} // namespace

qint64 BmpHeader::paletteOffset() const
{
    constexpr qint64 fileHeaderSize = 14;
    constexpr quint32 infoHeaderSize = 40;
    qint64 maskBytes = 0;
    if (headerSize == infoHeaderSize && compression == bmpCompression::bitFields)
        maskBytes = 12;
    else if (headerSize == infoHeaderSize && compression == bmpCompression::alphaBitFields)
        maskBytes = 16;
    return fileHeaderSize + headerSize + maskBytes;
}

std::optional<BmpHeader> readBmpHeader(ByteStream &in)
{
    BmpHeader header;
    if (!in.skip(10))
        return std::nullopt;
    const auto dataOffset = in.littleEndian(4);
    const auto headerSize = in.littleEndian(4);
    if (!dataOffset || !headerSize)
        return std::nullopt;
    header.dataOffset = *dataOffset;
    header.headerSize = *headerSize;
    constexpr quint32 coreHeaderSize = 12; // the OS/2 header: 16-bit sizes, no compression
    constexpr quint32 infoHeaderSize = 40;
    if (header.headerSize >= infoHeaderSize)
        return readInfoHeader(in, header);
    if (header.headerSize != coreHeaderSize)
        return std::nullopt;
    const auto w = in.littleEndian(2);
    const auto h = in.littleEndian(2);
    const auto planes = in.littleEndian(2);
    const auto bits = in.littleEndian(2);
    if (!bits || !planes)
        return std::nullopt;
    header.width = *w;
    header.height = *h;
    header.bitsPerPixel = int(*bits);
    return header;
}

qint64 coefficientBudget(qint64 fileSize, qint64 availableBytes)
{
    using namespace pictureLimits;
    const qint64 followingFile = smallestCoefficientBudget + coefficientsPerFileByte * std::max<qint64>(0, fileSize);
    return availableBytes < 0 ? followingFile : std::min(followingFile, availableBytes / availableMemoryShare);
}

qint64 availableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return kilobytes * 1024;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : -1;
}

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
        return checkJpeg(in, fileSize);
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
