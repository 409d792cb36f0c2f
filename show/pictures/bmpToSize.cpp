// BMP pictures decoded row by row into the row shrinker: the palette or bit fields turn each stored row into blue,
// green and red; a bottom-up picture is shrunk as stored and turned upright at its shown size, where its profile's
// colours are converted.
#include "bmpToSize.h"

#include "ByteStream.h"
#include "RowShrinker.h"
#include "colourTransform.h"
#include "pictureLimits.h"

#include <QIODevice>

#include <bit>
#include <cstdlib>
#include <vector>

namespace pictures
{

namespace
{

// One channel of a bit-field pixel: its mask's position and how its values widen to eight bits (as Qt's reader
// widens them: five bits times 8, so 31 shows as 248).
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint32 largest = 0;

    explicit Channel(quint32 bits)
        : mask(bits)
        , shift(bits ? std::countr_zero(bits) : 0)
        , largest(bits >> shift)
    {
    }
    [[nodiscard]] uchar of(quint32 pixel) const
    {
        const quint32 value = (pixel & mask) >> shift;
        return uchar(largest > 255 ? value * 255 / largest : value * (256 / (largest + 1)));
    }
};

class BmpDecoder
{
public:
    BmpDecoder(ByteStream &stream, const BmpHeader &bmp, RowShrinker &rows)
        : in(stream)
        , header(bmp)
        , width(int(bmp.width))
        , height(int(std::abs(bmp.height)))
        , shrinker(rows)
        , bgr(size_t(width) * 3)
        , indices(size_t(width))
    {
    }

    bool readPalette();
    bool readUncompressed();
    bool readRunLengths();

private:
    void emitIndexRow();
    void paintRow(const uchar *stored);

    ByteStream &in;
    const BmpHeader &header;
    const int width;
    const int height;
    RowShrinker &shrinker;
    Palette palette;
    std::vector<uchar> bgr;
    std::vector<uchar> indices; ///< the run-length row being built
    int rowsDone = 0;
};

bool BmpDecoder::readPalette()
{
    if (header.bitsPerPixel > 8)
        return true;
    const qint64 entries =
        header.coloursUsed ? qMin<qint64>(header.coloursUsed, 256) : qint64(1) << header.bitsPerPixel;
    if (!in.skip(header.paletteOffset() - in.position()))
        return false;
    for (qint64 i = 0; i < entries; ++i) {
        char entry[4];
        if (in.read(entry, header.paletteEntryBytes()) != header.paletteEntryBytes())
            return false;
        std::copy(entry, entry + 3, palette.bgr + 3 * i);
    }
    return true;
}

// A stored row of palette indices or bit fields to blue, green, red.
void BmpDecoder::paintRow(const uchar *stored)
{
    const int bits = header.bitsPerPixel;
    if (bits <= 8) {
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x)
            indices[size_t(x)] = uchar(stored[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask);
        palette.paint(indices.data(), width, bgr.data());
        return;
    }
    const bool fields =
        header.compression == bmpCompression::bitFields || header.compression == bmpCompression::alphaBitFields;
    const bool wide = bits == 32;
    const Channel red(fields ? header.masks[0] : wide ? 0xFF0000 : 0x7C00);
    const Channel green(fields ? header.masks[1] : wide ? 0xFF00 : 0x3E0);
    const Channel blue(fields ? header.masks[2] : wide ? 0xFF : 0x1F);
    for (int x = 0; x < width; ++x) {
        const uchar *p = stored + size_t(wide ? 4 : 2) * size_t(x);
        const quint32 pixel =
            wide ? quint32(p[0] | p[1] << 8 | p[2] << 16) | quint32(p[3]) << 24 : quint32(p[0] | p[1] << 8);
        bgr[3 * size_t(x)] = blue.of(pixel);
        bgr[3 * size_t(x) + 1] = green.of(pixel);
        bgr[3 * size_t(x) + 2] = red.of(pixel);
    }
}

bool BmpDecoder::readUncompressed()
{
    const int bits = header.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const qint64 rowBits = qint64(width) * bits;
    const qint64 rowBytes = (rowBits + 31) / 32 * 4;
    std::vector<uchar> stored(size_t(rowBytes), 0);
    for (int y = 0; y < height; ++y) {
        // The last row's padding may be missing in a file that is otherwise whole.
        const qint64 needed = y + 1 < height ? rowBytes : (rowBits + 7) / 8;
        if (in.read(reinterpret_cast<char *>(stored.data()), rowBytes) < needed)
            return false;
        if (bits == 24) { // blue, green, red already: straight to the shrinker
            shrinker.addRow(stored.data());
            continue;
        }
        paintRow(stored.data());
        shrinker.addRow(bgr.data());
    }
    return true;
}

void BmpDecoder::emitIndexRow()
{
    if (rowsDone >= height)
        return;
    palette.paint(indices.data(), width, bgr.data());
    shrinker.addRow(bgr.data());
    std::fill(indices.begin(), indices.end(), 0);
    ++rowsDone;
}

// Runs, literal stretches, line ends and jumps, as they come; the rows they leave behind are whole as soon as the
// stream moves past them. A stream that ends early leaves the rest in the first colour, as Qt's reader does.
bool BmpDecoder::readRunLengths()
{
    const bool four = header.compression == bmpCompression::rle4;
    if (header.bitsPerPixel != (four ? 4 : 8))
        return false;
    int x = 0;
    const auto put = [&](int pixel) {
        if (x < width)
            indices[size_t(x)] = uchar(pixel);
        ++x;
    };
    for (;;) {
        const int count = in.get();
        const int value = in.get();
        if (value < 0 || rowsDone >= height)
            break;
        if (count > 0) { // a run: one index, or two alternating nibbles
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) { // the end of a line
            emitIndexRow();
            x = 0;
        } else if (value == 1) { // the end of the picture
            break;
        } else if (value == 2) { // a jump right and down; the rows passed over are done
            const int right = in.get();
            const int down = in.get();
            if (down < 0)
                break;
            for (int i = 0; i < down; ++i)
                emitIndexRow();
            x += right;
        } else { // `value` pixels stored as they are, padded to an even number of bytes
            const int bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes; ++i) {
                const int byte = in.get();
                put(four ? byte >> 4 : byte);
                if (four && 2 * i + 1 < value)
                    put(byte & 0x0F);
            }
            if (bytes % 2)
                in.get();
        }
    }
    while (rowsDone < height)
        emitIndexRow();
    return true;
}

// Where the colour fields of the V4 and V5 information headers sit, from the header's start.
namespace colourField
{
constexpr qint64 fileHeaderSize = 14;
constexpr qint64 v4HeaderSize = 108;
constexpr qint64 v5HeaderSize = 124;
constexpr qint64 type = 56;
constexpr qint64 primaries = 60; ///< red, green, blue, each X, Y, Z in 2.30 fixed point
constexpr qint64 gammas = 96; ///< red, green, blue in 16.16 fixed point
constexpr qint64 profileOffset = 112; ///< from the header's start
constexpr qint64 profileSize = 116;
} // namespace colourField

// The colour space types that carry a profile, as stored: a four-letter code read as a little-endian number.
constexpr quint32 calibratedRgb = 0;
constexpr quint32 embeddedProfile = 0x4D424544; // "MBED"

} // namespace

QByteArray bmpColourProfile(QIODevice &device)
{
    using namespace colourField;
    if (!device.seek(0))
        return {};
    const QByteArray head = device.read(fileHeaderSize + v5HeaderSize);
    const auto field = [&head](qint64 at) {
        const auto *bytes = reinterpret_cast<const uchar *>(head.constData() + fileHeaderSize + at);
        return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    };
    if (head.size() < fileHeaderSize + v4HeaderSize || field(0) < v4HeaderSize)
        return {};
    const quint32 space = field(type);
    if (space == calibratedRgb) {
        std::array<std::array<double, 3>, 3> xyz{};
        std::array<double, 3> gamma{};
        for (size_t i = 0; i < 3; ++i) {
            for (size_t j = 0; j < 3; ++j)
                xyz[i][j] = double(qint32(field(primaries + qint64(12 * i + 4 * j)))) / (1 << 30);
            gamma[i] = double(field(gammas + qint64(4 * i))) / 65536;
        }
        return calibratedRgbProfile(xyz, gamma);
    }
    if (space != embeddedProfile || field(0) < v5HeaderSize || head.size() < fileHeaderSize + v5HeaderSize)
        return {};
    const qint64 offset = fileHeaderSize + field(profileOffset);
    const qint64 size = field(profileSize);
    if (size <= 0 || size > largestProfile || offset + size > device.size() || !device.seek(offset))
        return {};
    QByteArray profile = device.read(size);
    return profile.size() == size ? profile : QByteArray();
}

QImage decodeBmpToSize(QIODevice &device, QSize target, QByteArrayView displayProfile)
{
    const QByteArray profile = bmpColourProfile(device);
    if (!device.seek(0))
        return {};
    ByteStream in(device);
    const std::optional<BmpHeader> header = readBmpHeader(in);
    if (!header || header->width <= 0 || header->height == 0)
        return {};
    const QSize stored(int(header->width), int(std::abs(header->height)));
    if (target.isEmpty() || target.width() > stored.width() || target.height() > stored.height()
        || qint64(stored.width()) * stored.height() > pictureLimits::largestPicture
        || stored.width() > pictureLimits::largestSide || stored.height() > pictureLimits::largestSide)
        return {};
    RowShrinker shrinker(stored, target);
    BmpDecoder decoder(in, *header, shrinker);
    if (!decoder.readPalette() || !in.skip(qint64(header->dataOffset) - in.position()))
        return {};
    const bool runLengths = header->compression == bmpCompression::rle8 || header->compression == bmpCompression::rle4;
    const bool plain = header->compression == bmpCompression::none || header->compression == bmpCompression::bitFields
        || header->compression == bmpCompression::alphaBitFields;
    if (!(runLengths ? decoder.readRunLengths() : plain && decoder.readUncompressed()))
        return {};
    QImage image = shrinker.takeImage();
    if (header->height > 0)
        image = std::move(image).mirrored(false, true); // bottom up, as most are
    if (const auto colours = ColourTransform::between(profile, PixelLayout::Rgb, displayProfile))
        colours->convertImage(image);
    return image;
}

} // namespace pictures
