// JPEG pictures decoded by libjpeg straight to their shown size: a source over the descriptor with a fixed buffer,
// the first Exif block read for the orientation, the coefficient budget checked from the decompressor's own state.
#include "jpegToSize.h"

#include "RowShrinker.h"
#include "colourTransform.h"
#include "pictureLimits.h"

#include <QImageReader>
#include <QtMath>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace pictures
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

// The file read through pread, so that the descriptor's offset stays where its owner left it.
struct Source {
    jpeg_source_mgr base;
    int fd;
    off_t offset;
    JOCTET buffer[64 * 1024];
};

void startSource(j_decompress_ptr)
{
}

boolean fillBuffer(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<Source *>(info->src);
    ssize_t count = 0;
    do
        count = ::pread(source->fd, source->buffer, sizeof source->buffer, source->offset);
    while (count < 0 && errno == EINTR);
    if (count <= 0) { // the end or a read error: the picture ends here, as libjpeg's own sources end it
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    } else {
        source->offset += count;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = size_t(count);
    return TRUE;
}

// A skip past the buffer moves the offset: a long segment passed over is never read.
void skipData(j_decompress_ptr info, long count)
{
    auto *source = reinterpret_cast<Source *>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= size_t(count);
        return;
    }
    source->offset += off_t(size_t(count) - source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
}

void endSource(j_decompress_ptr)
{
}

// Copies count bytes of the source to out (or skips them when out is null); the source never suspends.
void take(j_decompress_ptr info, uchar *out, size_t count)
{
    jpeg_source_mgr &source = *info->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0)
            source.fill_input_buffer(info);
        const size_t part = qMin(count, source.bytes_in_buffer);
        if (out) {
            std::memcpy(out, source.next_input_byte, part);
            out += part;
        }
        source.next_input_byte += part;
        source.bytes_in_buffer -= part;
        count -= part;
    }
}

int readLength(j_decompress_ptr info)
{
    uchar bytes[2];
    take(info, bytes, 2);
    return bytes[0] << 8 | bytes[1];
}

// Multi-scan pictures keep every coefficient block of every component, rounded up to whole sampling units, as
// libjpeg's coefficient controller allocates them.
qint64 coefficientBytes(const jpeg_decompress_struct &info)
{
    const auto roundUp = [](qint64 value, qint64 step) {
        return (value + step - 1) / step * step;
    };
    qint64 total = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        total += roundUp(component.width_in_blocks, component.h_samp_factor)
            * roundUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return total;
}

bool shownColourSpace(const jpeg_decompress_struct &info)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return info.num_components == 1;
    case JCS_YCbCr:
    case JCS_RGB:
        return info.num_components == 3;
    case JCS_CMYK:
    case JCS_YCCK:
        return info.num_components == 4;
    default:
        return false;
    }
}

// CMYK as Adobe's encoders store it, inverted, turned to blue, green, red the way Qt's reader does.
void cmykToBgr(const uchar *cmyk, uchar *bgr, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = cmyk[3];
        bgr[0] = uchar(k * cmyk[2] / 255);
        bgr[1] = uchar(k * cmyk[1] / 255);
        bgr[2] = uchar(k * cmyk[0] / 255);
    }
}

} // namespace

struct JpegToSize::Decoder {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    Source source{};
    qint64 fileSize = 0;
    bool created = false;
    bool headerRead = false;
    bool exifSeen = false;
    int orientation = 1;
    /// The embedded colour profile's chunks by their number (1 to 255), while their sum stays within
    /// largestProfile; a picture whose chunks do not add up is shown as untagged.
    std::vector<QByteArray> profileChunks;
    qsizetype profileBytes = 0;
    int profileChunkCount = 0;

    static boolean readApp1(j_decompress_ptr info);
    static boolean readApp2(j_decompress_ptr info);
    [[nodiscard]] QByteArray colourProfile() const;
    [[nodiscard]] PixelLayout layout() const;
    bool readHeader();
    bool start(int scaleNumerator);
    bool readRows(RowShrinker &shrinker, const ColourTransform *cmykColours);
    QImage decodeTo(QSize target, QByteArrayView displayProfile);
};

// Only the first Exif block is read, and at most one segment's length of it; other APP1 blocks (XMP, a storm of
// copies) are passed over unread.
boolean JpegToSize::Decoder::readApp1(j_decompress_ptr info)
{
    auto *decoder = static_cast<Decoder *>(info->client_data);
    const size_t length = size_t(qMax(0, readLength(info) - 2));
    if (!decoder->exifSeen && length >= 6) {
        std::vector<uchar> block(length);
        take(info, block.data(), length);
        decoder->exifSeen = std::memcmp(block.data(), "Exif\0\0", 6) == 0;
        if (decoder->exifSeen)
            decoder->orientation = exifOrientation(block.data(), qsizetype(length));
        return TRUE;
    }
    take(info, nullptr, length);
    return TRUE;
}

// An ICC profile comes in chunks of "ICC_PROFILE\0", the chunk's number and the count, then the profile's bytes;
// other APP2 blocks (and chunks past the size bound) are passed over unread.
boolean JpegToSize::Decoder::readApp2(j_decompress_ptr info)
{
    auto *decoder = static_cast<Decoder *>(info->client_data);
    size_t length = size_t(qMax(0, readLength(info) - 2));
    constexpr size_t heading = 14;
    if (length < heading) {
        take(info, nullptr, length);
        return TRUE;
    }
    uchar head[heading];
    take(info, head, heading);
    length -= heading;
    const int number = head[12];
    const int count = head[13];
    const bool chunk = std::memcmp(head, "ICC_PROFILE\0", 12) == 0 && number >= 1 && number <= count
        && (decoder->profileChunkCount == 0 || decoder->profileChunkCount == count);
    if (!chunk || decoder->profileBytes + qsizetype(length) > largestProfile) {
        take(info, nullptr, length);
        return TRUE;
    }
    decoder->profileChunkCount = count;
    decoder->profileChunks.resize(size_t(count));
    QByteArray &bytes = decoder->profileChunks[size_t(number - 1)];
    decoder->profileBytes += qsizetype(length) - bytes.size();
    bytes.resize(qsizetype(length));
    take(info, reinterpret_cast<uchar *>(bytes.data()), length);
    return TRUE;
}

QByteArray JpegToSize::Decoder::colourProfile() const
{
    QByteArray profile;
    for (const QByteArray &chunk : profileChunks) {
        if (chunk.isEmpty())
            return {}; // a chunk missing: no profile to trust
        profile += chunk;
    }
    return profile;
}

// As libjpeg gives the pixels: CMYK (inverted where Adobe's marker says its encoders wrote it so), grey, or colour.
PixelLayout JpegToSize::Decoder::layout() const
{
    if (info.out_color_space == JCS_CMYK)
        return info.saw_Adobe_marker ? PixelLayout::InvertedCmyk : PixelLayout::Cmyk;
    return info.jpeg_color_space == JCS_GRAYSCALE ? PixelLayout::Grey : PixelLayout::Bgr;
}

bool JpegToSize::Decoder::readHeader()
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&info);
    created = true;
    info.client_data = this;
    info.src = &source.base;
    jpeg_set_marker_processor(&info, JPEG_APP0 + 1, readApp1);
    jpeg_set_marker_processor(&info, JPEG_APP0 + 2, readApp2);
    jpeg_read_header(&info, TRUE);
    if (!shownColourSpace(info))
        return false;
    // The decompressor's own state says whether it will keep the whole picture as coefficients, whatever the
    // markers claim; libjpeg's memory ceiling backs the check.
    const qint64 budget = coefficientBudget(fileSize, availableMemory());
    if ((jpeg_has_multiple_scans(&info) || info.buffered_image) && coefficientBytes(info) > budget)
        return false;
    constexpr long otherAllocations = 32L * 1024 * 1024;
    info.mem->max_memory_to_use = long(budget) + otherAllocations;
    return true;
}

bool JpegToSize::Decoder::start(int scaleNumerator)
{
    if (setjmp(error.jump))
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR; // three bytes: a quarter less to hand over
    info.scale_num = unsigned(scaleNumerator);
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    return true;
}

bool JpegToSize::Decoder::readRows(RowShrinker &shrinker, const ColourTransform *cmykColours)
{
    const int width = int(info.output_width);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    std::vector<JSAMPLE> row(cmyk ? size_t(width) * size_t(info.output_components) : 0);
    if (setjmp(error.jump))
        return false;
    while (info.output_scanline < info.output_height) {
        // Blue, green, red rows go straight where the shrinker takes them.
        uchar *bgr = shrinker.nextRow();
        JSAMPROW rows[1] = {cmyk ? row.data() : bgr};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        if (cmyk && cmykColours)
            cmykColours->convert(row.data(), bgr, width);
        else if (cmyk)
            cmykToBgr(row.data(), bgr, width);
        shrinker.addNextRow();
    }
    return true;
}

QImage JpegToSize::Decoder::decodeTo(QSize target, QByteArrayView displayProfile)
{
    const QSize stored(int(info.image_width), int(info.image_height));
    if (target.isEmpty() || target.width() > stored.width() || target.height() > stored.height())
        return {};
    if (!start(jpegScaleNumerator(stored, target)))
        return {};
    const QSize scaled(int(info.output_width), int(info.output_height));
    if (scaled.width() < target.width() || scaled.height() < target.height())
        return {};
    // The same ceiling as Qt's reader puts on the images it makes, in whole megabytes of the image made.
    const qint64 megabytes = (qint64(target.width()) * target.height() * 3) >> 20;
    if (QImageReader::allocationLimit() > 0 && megabytes > QImageReader::allocationLimit())
        return {};
    // CMYK is converted row by row before the filter; colour and grey at the shown size, where few pixels are many.
    const PixelLayout pixels = layout();
    const bool cmyk = pixels == PixelLayout::Cmyk || pixels == PixelLayout::InvertedCmyk;
    // The shown image holds grey as colour: an untagged grey picture goes to the display as sRGB colour does.
    const QByteArray profile = colourProfile();
    const PixelLayout shown = cmyk || (pixels == PixelLayout::Grey && !profile.isEmpty()) ? pixels : PixelLayout::Rgb;
    const auto colours = ColourTransform::between(profile, shown, displayProfile);
    RowShrinker shrinker(scaled, target);
    if (!readRows(shrinker, cmyk ? colours.get() : nullptr))
        return {};
    QImage image = shrinker.takeImage();
    if (colours && !cmyk)
        colours->convertImage(image);
    return image;
}

JpegToSize::JpegToSize(int fd, qint64 fileSize)
    : decoder(std::make_unique<Decoder>())
{
    Decoder &d = *decoder;
    d.fileSize = fileSize;
    d.info.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = jumpBack;
    d.error.base.output_message = stayQuiet;
    d.source.base.init_source = startSource;
    d.source.base.fill_input_buffer = fillBuffer;
    d.source.base.skip_input_data = skipData;
    d.source.base.resync_to_restart = jpeg_resync_to_restart;
    d.source.base.term_source = endSource;
    d.source.fd = fd;
    d.headerRead = d.readHeader();
}

JpegToSize::~JpegToSize()
{
    if (decoder->created)
        jpeg_destroy_decompress(&decoder->info);
}

bool JpegToSize::ok() const
{
    return decoder->headerRead;
}

QSize JpegToSize::storedSize() const
{
    return ok() ? QSize(int(decoder->info.image_width), int(decoder->info.image_height)) : QSize();
}

int JpegToSize::orientation() const
{
    return decoder->orientation;
}

QImage JpegToSize::decode(QSize target, QByteArrayView displayProfile)
{
    if (!ok())
        return {};
    QImage image = decoder->decodeTo(target, displayProfile);
    decoder->headerRead = false; // once only
    return image;
}

int jpegScaleNumerator(QSize stored, QSize target)
{
    // The largest reduction (in eighths) keeping both directions at twice the target: the filter needs that detail.
    const double reduction = qMin(double(stored.width()) / target.width(), double(stored.height()) / target.height());
    return qBound(1, qCeil(16 / reduction), 8);
}

int exifOrientation(const uchar *data, qsizetype length)
{
    constexpr qsizetype signature = 6; // "Exif\0\0", then a TIFF header
    if (length < signature + 8 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const uchar *tiff = data + signature;
    const qsizetype size = length - signature;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto number = [tiff, little](qsizetype at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= quint32(tiff[at + (little ? i : bytes - 1 - i)]) << (8 * i);
        return value;
    };
    const qint64 directory = number(4, 4);
    if (directory + 2 > size)
        return 1;
    const qint64 entries = number(qsizetype(directory), 2);
    for (qint64 i = 0; i < entries && directory + 2 + 12 * (i + 1) <= size; ++i) {
        const qsizetype entry = qsizetype(directory + 2 + 12 * i);
        constexpr quint32 orientationTag = 0x0112;
        constexpr quint32 shortType = 3;
        if (number(entry, 2) != orientationTag)
            continue;
        const quint32 value = number(entry + 8, 2);
        return number(entry + 2, 2) == shortType && value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

QImage decodeJpegToSize(int fd, QSize target)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return {};
    JpegToSize jpeg(fd, qint64(info.st_size));
    return jpeg.decode(target);
}

} // namespace pictures
