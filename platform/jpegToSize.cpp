#include "jpegToSize.h"

#include <QImageReader>
#include <QtMath>

#include <csetjmp>
#include <cstdio>
#include <unistd.h>

#include <jpeglib.h>

namespace platform
{

namespace
{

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
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    decoder.info.out_color_space = JCS_EXT_BGRX; // the bytes of a Format_RGB32 pixel
#else
    decoder.info.out_color_space = JCS_EXT_XRGB;
#endif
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
    std::vector<JSAMPLE> row(size_t(scaled.width()) * 4);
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
    , columns(sharesOf(sourceSize.width(), targetSize.width()))
    , rows(sharesOf(sourceSize.height(), targetSize.height()))
    , present(size_t(qMax(0, sourceSize.width())) * 4)
    , next(size_t(qMax(0, sourceSize.width())) * 4)
    , line((size_t(qMax(0, targetSize.width())) + 1) * 3) // one to spare: a last share of nothing lands there
{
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
void RowShrinker::addRow(const uchar *row)
{
    if (image.isNull() || sourceRow >= source.height())
        return;
    const Share &share = rows[size_t(sourceRow)];
    const size_t count = present.size();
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
    std::fill(line.begin(), line.end(), 0);
    const quint32 *sums = present.data();
    for (const Share &share : columns) {
        quint64 *out = line.data() + 3 * share.first;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        const quint64 blue = sums[0], green = sums[1], red = sums[2];
#else
        const quint64 red = sums[1], green = sums[2], blue = sums[3];
#endif
        sums += 4;
        out[0] += share.firstWeight * red;
        out[1] += share.firstWeight * green;
        out[2] += share.firstWeight * blue;
        out[3] += share.secondWeight * red;
        out[4] += share.secondWeight * green;
        out[5] += share.secondWeight * blue;
    }
    // Every target pixel's weights add up to the source's width times its height: the average is the sum times
    // the reciprocal of that, in 32-bit fixed point (a division per channel would cost more than the rest).
    const quint64 whole = quint64(source.width()) * quint64(source.height());
    const quint64 half = whole / 2;
    const quint64 reciprocal = (quint64(1) << 32) / whole + 1;
    const auto average = [half, reciprocal](quint64 sum) {
        return int(qMin<quint64>(255, ((sum + half) * reciprocal) >> 32));
    };
    auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < target.width(); ++x) {
        const quint64 *channels = line.data() + 3 * x;
        pixels[x] = qRgb(average(channels[0]), average(channels[1]), average(channels[2]));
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

} // namespace platform
