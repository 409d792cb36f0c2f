// Picture files for the tests, made by code (Qt writes JPEG, BMP and PNG; GIF by a small encoder of ours).
#include "pictureFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace
{

// Qt reads GIF but cannot write it: a plain encoder whose LZW stream holds only literal codes, with a clear code
// often enough that the code width never grows past 9 bits. Colours come from the 6x6x6 cube.
class LsbBitWriter
{
public:
    void put(int code, int width)
    {
        for (int i = 0; i < width; ++i) {
            current |= ((code >> i) & 1) << filled;
            if (++filled == 8) {
                bytes.append(char(current));
                current = 0;
                filled = 0;
            }
        }
    }
    QByteArray finish()
    {
        if (filled)
            bytes.append(char(current));
        return bytes;
    }

private:
    QByteArray bytes;
    int current = 0;
    int filled = 0;
};

void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

bool writeGif(const QString &hostPath, const QImage &image)
{
    QByteArray out("GIF89a");
    putWord(out, image.width());
    putWord(out, image.height());
    out.append(char(0xF7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const int r = i < 216 ? (i / 36) * 51 : 0;
        const int g = i < 216 ? ((i / 6) % 6) * 51 : 0;
        const int b = i < 216 ? (i % 6) * 51 : 0;
        out.append(char(r)).append(char(g)).append(char(b));
    }
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, image.width());
    putWord(out, image.height());
    out.append(char(0));
    out.append(char(8)); // minimum code size
    constexpr int clear = 256;
    constexpr int end = 257;
    LsbBitWriter bits;
    bits.put(clear, 9);
    int sinceClear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int index = (qRed(p) + 25) / 51 * 36 + (qGreen(p) + 25) / 51 * 6 + (qBlue(p) + 25) / 51;
            bits.put(index, 9);
            if (++sinceClear == 250) {
                bits.put(clear, 9);
                sinceClear = 0;
            }
        }
    }
    bits.put(end, 9);
    const QByteArray data = bits.finish();
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(';');
    QFile file(hostPath);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace

bool writePicture(const QString &hostPath, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white); // a corner that shows which way up it stands
    painter.end();
    QByteArray format = QFileInfo(hostPath).suffix().toLower().toLatin1();
    if (format == "jpg")
        format = "jpeg";
    if (format == "gif")
        return writeGif(hostPath, image);
    return image.save(hostPath, format.constData());
}

QByteArray pictureBytes(QSize size, const QString &ending)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.") + ending);
    if (!writePicture(path, size))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QByteArray &hostPath, const QByteArray &bytes)
{
    // decodeName cannot carry every byte: open through the descriptor of the byte path instead.
    const int fd = ::open(hostPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

bool writeBytes(const QString &hostPath, const QByteArray &bytes)
{
    return writeBytes(QFile::encodeName(hostPath), bytes);
}

void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray jpegClaiming(QSize claimed)
{
    QByteArray bytes = pictureBytes(QSize(16, 16));
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    bytes[frame + 5] = char(claimed.height() >> 8);
    bytes[frame + 6] = char(claimed.height() & 0xFF);
    bytes[frame + 7] = char(claimed.width() >> 8);
    bytes[frame + 8] = char(claimed.width() & 0xFF);
    return bytes;
}

QByteArray bmpFile(int width, int height, const QList<QColor> &rowsTopFirst)
{
    const int rows = std::abs(height);
    const int stride = (width * 3 + 3) / 4 * 4;
    QByteArray data;
    for (int r = 0; r < rowsTopFirst.size(); ++r) {
        const QColor colour = rowsTopFirst[height < 0 ? r : rows - 1 - r];
        QByteArray row;
        for (int x = 0; x < width; ++x)
            row.append(char(colour.blue())).append(char(colour.green())).append(char(colour.red()));
        row.append(QByteArray(stride - row.size(), '\0'));
        data.append(row);
    }
    QByteArray out("BM");
    putLe(out, quint32(54 + data.size()), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, quint32(width), 4);
    putLe(out, quint32(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, quint32(data.size()), 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    return out + data;
}

bool makeFifo(const QString &hostPath)
{
    QFile::remove(hostPath);
    return ::mkfifo(QFile::encodeName(hostPath).constData(), 0600) == 0;
}

bool makeUnloadable(const QString &kind, const QString &hostPath)
{
    if (kind == u"text")
        return writeBytes(hostPath, "This is a letter, not a picture.\n");
    if (kind == u"empty")
        return writeBytes(hostPath, QByteArray());
    if (kind == u"fifo")
        return makeFifo(hostPath);
    if (kind == u"deleted")
        return QFile::remove(hostPath);
    if (kind == u"png inside")
        return QFile::remove(hostPath) && QImage(8, 8, QImage::Format_RGB32).save(hostPath, "png");
    if (kind == u"huge claim")
        return writeBytes(hostPath, jpegClaiming(QSize(30000, 30000)));
    return false;
}

bool writeJpeg(const QString &hostPath, const JpegRecipe &recipe, const std::function<void(int y, uchar *row)> &row)
{
    FILE *out = std::fopen(QFile::encodeName(hostPath).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error); // a failure ends the test program: the inputs here are ours and valid
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(recipe.size.width());
    info.image_height = JDIMENSION(recipe.size.height());
    info.input_components = recipe.components;
    info.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE : recipe.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, recipe.quality, TRUE);
    if (recipe.components == 4)
        info.write_Adobe_marker = recipe.adobeMarker ? TRUE : FALSE;
    if (recipe.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (!recipe.iccProfile.isEmpty())
        jpeg_write_icc_profile(
            &info, reinterpret_cast<const JOCTET *>(recipe.iccProfile.constData()), unsigned(recipe.iccProfile.size()));
    std::vector<uchar> bytes(size_t(recipe.size.width()) * size_t(recipe.components));
    while (info.next_scanline < info.image_height) {
        row(int(info.next_scanline), bytes.data());
        JSAMPROW rows[1] = {bytes.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}

QByteArray jpegOneScanOfMany(QSize claimed, int components)
{
    QByteArray out("\xFF\xD8", 2);
    out.append(QByteArray("\xFF\xDB\x00\x43\x00", 5)).append(QByteArray(64, '\x01')); // one quantisation table
    out.append(QByteArray("\xFF\xC0", 2)); // a baseline frame
    const int frameLength = 8 + 3 * components;
    out.append(char(frameLength >> 8)).append(char(frameLength & 0xFF)).append(char(8));
    out.append(char(claimed.height() >> 8)).append(char(claimed.height() & 0xFF));
    out.append(char(claimed.width() >> 8)).append(char(claimed.width() & 0xFF));
    out.append(char(components));
    for (int c = 1; c <= components; ++c)
        out.append(char(c)).append(char(0x11)).append(char(0));
    // Huffman tables of one code each: the bit 0 is a DC difference of nothing, and the end of the block.
    for (const char tableClass : {'\x00', '\x10'})
        out.append(QByteArray("\xFF\xC4\x00\x14", 4)).append(tableClass).append('\x01').append(QByteArray(16, '\0'));
    out.append(QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10)); // a scan of component 1 alone
    out.append(QByteArray(80, '\0'));
    return out.append(QByteArray("\xFF\xD9", 2));
}

namespace
{

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

ChildRun runInChild(const std::function<bool()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // the peak starts again from the present resident size
        clear.close();
        const qint64 before = statusKiB("VmRSS:");
        const bool succeeded = work();
        const qint64 report[2] = {succeeded ? 1 : 0, statusKiB("VmHWM:") - before};
        const bool written = ::write(channel[1], report, sizeof report) == ssize_t(sizeof report);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    ChildRun run;
    qint64 report[2] = {0, -1};
    const bool read = child > 0 && ::read(channel[0], report, sizeof report) == ssize_t(sizeof report);
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child)
        run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && read;
    run.succeeded = run.exited && report[0] == 1;
    run.peakGrowthKiB = run.exited ? report[1] : -1;
    return run;
}

namespace
{

// The GIF LZW encoder: a code for the longest string already in the table, then the string and its next byte
// added, the code width growing with the table; once it holds 4096 codes it is kept as it is.
QByteArray lzw(const QByteArray &indices, int minimumSize)
{
    const int clear = 1 << minimumSize;
    std::vector<int> table(size_t(4096) * 256, -1); // (prefix code, next byte) -> code
    LsbBitWriter bits;
    int size = minimumSize + 1, next = clear + 2;
    bits.put(clear, size);
    int prefix = -1;
    for (const char c : indices) {
        const int byte = uchar(c);
        if (prefix < 0) {
            prefix = byte;
            continue;
        }
        const int known = table[size_t(prefix) * 256 + size_t(byte)];
        if (known >= 0) {
            prefix = known;
            continue;
        }
        bits.put(prefix, size);
        if (next < 4096) {
            table[size_t(prefix) * 256 + size_t(byte)] = next;
            if (next++ == (1 << size) && size < 12)
                ++size;
        }
        prefix = byte;
    }
    if (prefix >= 0)
        bits.put(prefix, size);
    bits.put(clear + 1, size);
    return bits.finish();
}

} // namespace

namespace
{

int tableDepth(const QList<QRgb> &palette)
{
    int depth = 1;
    while ((2 << (depth - 1)) < palette.size())
        ++depth;
    return depth;
}

void putTable(QByteArray &out, const QList<QRgb> &palette, int depth)
{
    for (int i = 0; i < (2 << (depth - 1)); ++i) {
        const QRgb colour = palette.value(i);
        out.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    }
}

void putSubBlocks(QByteArray &out, const QByteArray &data)
{
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
}

// One frame: its control extension when it has anything to say, descriptor, local table and data. False when it
// was cut short, and the file ends there.
bool putFrame(QByteArray &out, const GifFrameRecipe &frame, bool interlaced, int globalDepth)
{
    if (frame.transparent >= 0 || frame.delay || frame.disposal) {
        out.append(QByteArray("\x21\xF9\x04", 3))
            .append(char((frame.disposal << 2) | (frame.transparent >= 0 ? 1 : 0)));
        putWord(out, frame.delay);
        out.append(char(qMax(0, frame.transparent))).append('\0');
    }
    out.append(',');
    putWord(out, frame.frame.x());
    putWord(out, frame.frame.y());
    putWord(out, frame.frame.width());
    putWord(out, frame.frame.height());
    const int depth = frame.palette.isEmpty() ? globalDepth : tableDepth(frame.palette);
    out.append(char((interlaced ? 0x40 : 0) | (frame.palette.isEmpty() ? 0 : 0x80 | (depth - 1))));
    if (!frame.palette.isEmpty())
        putTable(out, frame.palette, depth);
    // An interlaced frame stores its rows in four passes: every eighth from 0, every eighth from 4, every fourth
    // from 2, every second from 1.
    QByteArray stored;
    const int w = frame.frame.width();
    for (const auto &[start, step] :
        interlaced ? QList<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : QList<std::pair<int, int>>{{0, 1}})
        for (int y = start; y < frame.frame.height(); y += step)
            stored.append(frame.indices.mid(qsizetype(y) * w, w));
    const int minimumSize = qMax(2, depth);
    out.append(char(minimumSize));
    const QByteArray data = frame.codes.isEmpty() ? lzw(stored, minimumSize) : frame.codes;
    if (frame.cutShort) {
        putSubBlocks(out, data.left(data.size() / 2));
        return false;
    }
    putSubBlocks(out, data);
    out.append('\0');
    return true;
}

} // namespace

QByteArray gifBytes(const GifRecipe &recipe)
{
    QByteArray out("GIF89a");
    putWord(out, recipe.screen.width());
    putWord(out, recipe.screen.height());
    const int depth = tableDepth(recipe.palette);
    out.append(char(0x80 | (depth - 1))).append(char(recipe.background)).append('\0');
    putTable(out, recipe.palette, depth);
    if (recipe.repeats) {
        out.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16));
        putWord(out, *recipe.repeats);
        out.append('\0');
    }
    if (!recipe.iccProfile.isEmpty()) {
        out.append(QByteArray("\x21\xFF\x0BICCRGBG1012", 14));
        putSubBlocks(out, recipe.iccProfile);
        out.append('\0');
    }
    const GifFrameRecipe first{.frame = recipe.frame,
        .indices = recipe.indices,
        .delay = recipe.delay,
        .disposal = recipe.disposal,
        .transparent = recipe.transparent};
    if (!putFrame(out, first, recipe.interlaced, depth))
        return out;
    for (const GifFrameRecipe &frame : recipe.later)
        if (!putFrame(out, frame, frame.interlaced, depth))
            return out;
    return out.append(';');
}
