#include "pictureFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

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
