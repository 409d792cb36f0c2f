// Picture files for the tests, made by code (Qt writes JPEG, BMP and PNG; GIF by a small encoder of ours).
#include "pictureFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
