// JPEG photos decoded by libjpeg straight to their shown size, and the area-average row shrinker.
#include "jpegToSize.h"

#include <QImageReader>
#include <QtMath>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <unistd.h>

#include <jpeglib.h>

namespace pictures
{

namespace
{

// The library writes three bytes a pixel, blue, green and red (see start()).
constexpr int pixelBytes = 3;
constexpr int blueByte = 0, greenByte = 1, redByte = 2;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the stage that
// called the library. Only plain data lives in the stages, so nothing is skipped that needs destroying.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr)
{
    // Warnings (corrupt data, a file cut short) leave the picture as far as it could be read, as Qt's reader does.
}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager error;
};

bool create(Decoder &decoder)
{
    if (setjmp(decoder.error.jump))
        return false;
    jpeg_create_decompress(&decoder.info);
    return true;
}

bool readHeader(Decoder &decoder, FILE *file)
{
    if (setjmp(decoder.error.jump))
        return false;
    jpeg_stdio_src(&decoder.info, file);
    jpeg_read_header(&decoder.info, TRUE);
    return true;
}

bool start(Decoder &decoder, int scaleNumerator)
{
    if (setjmp(decoder.error.jump))
        return false;
    decoder.info.out_color_space = JCS_EXT_BGR; // three bytes: a quarter less to sum than with a fourth unused
    decoder.info.scale_num = unsigned(scaleNumerator);
    decoder.info.scale_denom = 8;
    jpeg_start_decompress(&decoder.info);
    return true;
}

bool readRows(Decoder &decoder, JSAMPROW buffer, RowShrinker &shrinker)
{
    if (setjmp(decoder.error.jump))
        return false;
    while (decoder.info.output_scanline < decoder.info.output_height) {
        JSAMPROW rows[1] = {buffer};
        if (jpeg_read_scanlines(&decoder.info, rows, 1) != 1)
            return false;
        shrinker.addRow(buffer);
    }
    return true;
}

std::optional<QImage> decodeOpen(Decoder &decoder, FILE *file, QSize target)
{
    if (!readHeader(decoder, file))
        return QImage();
    if (decoder.info.num_components != 3
        || (decoder.info.jpeg_color_space != JCS_YCbCr && decoder.info.jpeg_color_space != JCS_RGB))
        return std::nullopt;
    const QSize stored(int(decoder.info.image_width), int(decoder.info.image_height));
    if (target.isEmpty() || target.width() > stored.width() || target.height() > stored.height())
        return QImage();
    if (!start(decoder, jpegScaleNumerator(stored, target)))
        return QImage();
    const QSize scaled(int(decoder.info.output_width), int(decoder.info.output_height));
    if (scaled.width() < target.width() || scaled.height() < target.height())
        return QImage();
    // The same ceiling as Qt's reader puts on the images it makes, in whole megabytes of the image made.
    const qint64 megabytes = (qint64(target.width()) * target.height() * 4) >> 20;
    if (QImageReader::allocationLimit() > 0 && megabytes > QImageReader::allocationLimit())
        return QImage();
    RowShrinker shrinker(scaled, target);
    std::vector<JSAMPLE> row(size_t(scaled.width()) * pixelBytes);
    if (!readRows(decoder, row.data(), shrinker))
        return QImage();
    return shrinker.takeImage();
}

} // namespace

int jpegScaleNumerator(QSize stored, QSize target)
{
    // The largest reduction that keeps both directions at least at target, in the library's eighths.
    const double reduction = qMin(double(stored.width()) / target.width(), double(stored.height()) / target.height());
    return qBound(1, qCeil(8 / reduction), 8);
}

RowShrinker::RowShrinker(QSize sourceSize, QSize targetSize)
    : source(sourceSize)
    , target(targetSize)
    , image(targetSize, QImage::Format_RGB32)
    , rows(sharesOf(sourceSize.height(), targetSize.height()))
    , present(size_t(qMax(0, sourceSize.width())) * pixelBytes)
    , next(size_t(qMax(0, sourceSize.width())) * pixelBytes)
{
    spanColumns();
}

// Source pixel i covers [i * target, (i + 1) * target) and target pixel x covers [x * source, (x + 1) * source) on
// a line of source * target units: with target no larger than source, a source pixel falls into one target pixel
// or is shared by two neighbours. Each target pixel's weights add up to source.
std::vector<RowShrinker::Share> RowShrinker::sharesOf(int sourceLength, int targetLength)
{
    std::vector<Share> shares(size_t(qMax(0, sourceLength)));
    const qint64 s = sourceLength;
    const qint64 t = targetLength;
    for (qint64 i = 0; i < s; ++i) {
        const qint64 first = i * t / s;
        const qint64 boundary = (first + 1) * s;
        const qint64 end = (i + 1) * t;
        const qint64 firstWeight = end <= boundary ? t : boundary - i * t;
        shares[size_t(i)] = {int(first), quint32(firstWeight), quint32(t - firstWeight)};
    }
    return shares;
}

// Rows are summed first, as they come, over whole source rows (a loop the compiler vectorises); a target row once
// complete is then brought to the target width.
// The same units as sharesOf, seen from the target: target column x takes the part of each source column that
// overlaps [x * source, (x + 1) * source).
void RowShrinker::spanColumns()
{
    const qint64 s = source.width();
    const qint64 t = target.width();
    spans.reserve(size_t(qMax<qint64>(0, t)));
    columnWeights.reserve(size_t(qMax<qint64>(0, s + t)));
    for (qint64 x = 0; x < t; ++x) {
        const qint64 begin = x * s;
        const qint64 end = (x + 1) * s;
        const qint64 first = begin / t;
        const qint64 last = (end - 1) / t;
        spans.push_back({int(first), int(last - first + 1)});
        for (qint64 i = first; i <= last; ++i)
            columnWeights.push_back(quint32(qMin((i + 1) * t, end) - qMax(i * t, begin)));
    }
    // Less than twice as wide, the usual case once the library has scaled, each target pixel takes at most three
    // source columns: three weights each (the missing ones nothing) make a loop of fixed length.
    threeTaps = std::all_of(spans.begin(), spans.end(), [](Span span) {
        return span.count <= 3;
    });
    if (threeTaps) {
        std::vector<quint32> padded(spans.size() * 3, 0);
        const quint32 *weight = columnWeights.data();
        for (size_t x = 0; x < spans.size(); ++x)
            for (int i = 0; i < spans[x].count; ++i)
                padded[3 * x + size_t(i)] = *weight++;
        columnWeights = std::move(padded);
        present.resize(present.size() + 2 * pixelBytes); // the last pixel's missing columns read nothing real
        next.resize(present.size());
    }
}

void RowShrinker::addRow(const uchar *row)
{
    if (image.isNull() || sourceRow >= source.height())
        return;
    const Share &share = rows[size_t(sourceRow)];
    const size_t count = size_t(source.width()) * pixelBytes; // the sums may run on past the row, unused
    quint32 *sums = present.data();
    const quint32 firstWeight = share.firstWeight;
    for (size_t k = 0; k < count; ++k)
        sums[k] += firstWeight * row[k];
    if (share.secondWeight) {
        quint32 *after = next.data();
        const quint32 secondWeight = share.secondWeight;
        for (size_t k = 0; k < count; ++k)
            after[k] += secondWeight * row[k];
    }
    ++sourceRow;
    // A target row is whole once the source row that ends inside it, or at its end, has been added.
    const bool rowEnds =
        share.secondWeight || sourceRow == source.height() || rows[size_t(sourceRow)].first != share.first;
    if (rowEnds) {
        writeRow(share.first);
        present.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
}

void RowShrinker::writeRow(int y)
{
    if (y < 0 || y >= target.height())
        return;
    // Every target pixel's weights add up to the source's width times its height: the average is the sum times
    // the reciprocal of that, in 32-bit fixed point (a division per channel would cost more than the rest).
    const quint64 whole = quint64(source.width()) * quint64(source.height());
    const quint64 half = whole / 2;
    const quint64 reciprocal = (quint64(1) << 32) / whole + 1;
    const auto average = [half, reciprocal](quint64 sum) {
        return int(qMin<quint64>(255, ((sum + half) * reciprocal) >> 32));
    };
    // Each target pixel sums its own source columns in registers: no two source pixels write the same memory.
    const quint32 *weight = columnWeights.data();
    auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
    if (threeTaps) {
        for (int x = 0; x < target.width(); ++x, weight += 3) {
            const quint32 *sums = present.data() + pixelBytes * size_t(spans[size_t(x)].first);
            const quint64 a = weight[0], b = weight[1], c = weight[2];
            pixels[x] = qRgb(
                average(a * sums[redByte] + b * sums[pixelBytes + redByte] + c * sums[2 * pixelBytes + redByte]),
                average(a * sums[greenByte] + b * sums[pixelBytes + greenByte] + c * sums[2 * pixelBytes + greenByte]),
                average(a * sums[blueByte] + b * sums[pixelBytes + blueByte] + c * sums[2 * pixelBytes + blueByte]));
        }
        return;
    }
    for (int x = 0; x < target.width(); ++x) {
        const Span span = spans[size_t(x)];
        const quint32 *sums = present.data() + pixelBytes * size_t(span.first);
        quint64 red = 0, green = 0, blue = 0;
        for (int i = 0; i < span.count; ++i, sums += pixelBytes) {
            const quint64 w = *weight++;
            red += w * sums[redByte];
            green += w * sums[greenByte];
            blue += w * sums[blueByte];
        }
        pixels[x] = qRgb(average(red), average(green), average(blue));
    }
}

QImage RowShrinker::takeImage()
{
    if (sourceRow < source.height())
        return {};
    return std::move(image);
}

std::optional<QImage> decodeJpegToSize(int fd, QSize target)
{
    // The duplicate shares the file's offset: it is put back, so that another reader of fd reads on where it was.
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    const int own = offset < 0 ? -1 : ::dup(fd);
    if (own < 0)
        return QImage();
    FILE *file = ::fdopen(own, "rb");
    if (!file) {
        ::close(own);
        return QImage();
    }
    std::optional<QImage> image = QImage();
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        Decoder decoder{};
        decoder.info.err = jpeg_std_error(&decoder.error.base);
        decoder.error.base.error_exit = jumpBack;
        decoder.error.base.output_message = stayQuiet;
        if (create(decoder)) {
            image = decodeOpen(decoder, file, target);
            jpeg_destroy_decompress(&decoder.info);
        }
    }
    std::fclose(file);
    ::lseek(fd, offset, SEEK_SET);
    return image;
}

} // namespace pictures
