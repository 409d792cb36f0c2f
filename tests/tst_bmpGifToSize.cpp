// BMP and GIF pictures decoded row by row to their shown size: for each kind the same pixels as Qt's reader gives
// (brought to size in linear light afterwards when shrunk), transparent pixels as on the show's black window.
#include "show/pictures/RowShrinker.h"
#include "show/pictures/gifBlocks.h"
#include "show/pictures/pictureDecode.h"
#include "support/linearShrink.h"
#include "support/pictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace
{

using Maker = std::function<QByteArray()>;

const QList<QRgb> colours = {qRgb(16, 32, 48), qRgb(250, 240, 230), qRgb(200, 20, 60), qRgb(10, 180, 90)};

QRgb colourAt(int x, int y)
{
    return qRgb(x * 255 / 36, (x + y) % 2 ? 200 : 40, y * 255 / 22);
}

int indexAt(int x, int y, int count)
{
    return (x / 3 + y / 2) % count;
}

struct Bmp {
    int width = 37;
    int height = 23; ///< negative: top down
    int bits = 24;
    quint32 compression = 0;
    QList<quint32> masks = {}; ///< written after a 40-byte header, or inside a longer one
    int headerSize = 40;
};

void putRow(QByteArray &out, const Bmp &b, int y)
{
    QByteArray row;
    const int paletteSize = 1 << qMin(b.bits, 2);
    for (int x = 0; x < b.width; ++x) {
        const QRgb c = colourAt(x, y);
        if (b.bits == 24) {
            row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        } else if (b.bits == 32) {
            putLe(row,
                b.masks.isEmpty() ? (c & 0xFFFFFF)
                                  : (quint32(qRed(c)) << 8 | quint32(qGreen(c)) << 16 | quint32(qBlue(c)) << 24),
                4);
        } else if (b.bits == 16) {
            putLe(row,
                b.masks.isEmpty() ? quint32(qRed(c) >> 3 << 10 | qGreen(c) >> 3 << 5 | qBlue(c) >> 3)
                                  : quint32(qRed(c) >> 3 << 11 | qGreen(c) >> 2 << 5 | qBlue(c) >> 3),
                2);
        } else {
            const int perByte = 8 / b.bits;
            if (x % perByte == 0)
                row.append('\0');
            row[row.size() - 1] =
                char(uchar(row.back()) | indexAt(x, y, paletteSize) << (8 - b.bits * (x % perByte + 1)));
        }
    }
    row.append(QByteArray((4 - row.size() % 4) % 4, '\0'));
    out.append(row);
}

QByteArray bmp(const Bmp &b, const QByteArray &runLengths = {})
{
    const bool core = b.headerSize == 12;
    const int paletteEntries = b.bits <= 8 ? 1 << b.bits : 0;
    const int masksAfter = b.headerSize == 40 ? int(b.masks.size()) * 4 : 0;
    const int dataOffset = 14 + b.headerSize + masksAfter + paletteEntries * (core ? 3 : 4);
    QByteArray out("BM");
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, quint32(dataOffset), 4);
    putLe(out, quint32(b.headerSize), 4);
    if (core) {
        putLe(out, quint32(b.width), 2);
        putLe(out, quint32(b.height), 2);
        putLe(out, 1, 2);
        putLe(out, quint32(b.bits), 2);
    } else {
        putLe(out, quint32(b.width), 4);
        putLe(out, quint32(b.height), 4);
        putLe(out, 1, 2);
        putLe(out, quint32(b.bits), 2);
        putLe(out, b.compression, 4);
        out.append(QByteArray(20, '\0'));
        QByteArray rest;
        for (const quint32 mask : b.masks)
            putLe(rest, mask, 4);
        rest.resize(qMax<qsizetype>(rest.size(), b.headerSize - 40), '\0');
        out.append(rest);
    }
    for (int i = 0; i < paletteEntries; ++i) {
        const QRgb c = colours.value(i % 4);
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (!core)
            out.append('\0');
    }
    if (!runLengths.isEmpty())
        return out.append(runLengths);
    const int rows = std::abs(b.height);
    for (int i = 0; i < rows; ++i)
        putRow(out, b, b.height > 0 ? rows - 1 - i : i);
    return out;
}

QByteArray gif(QSize screen, QRect frame, bool interlaced, int transparent)
{
    GifRecipe recipe{
        .screen = screen, .frame = frame, .interlaced = interlaced, .transparent = transparent, .background = 2};
    for (int i = 0; i < 256; ++i)
        recipe.palette.append(qRgb(i, (i * 7) % 256, 255 - i));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) // runs and repeats, then noise: every code width
            recipe.indices.append(char(y < frame.height() / 2 ? (x / 4 + y) % 256 : (x * 131 + y * 71 + x * y) % 256));
    return gifBytes(recipe);
}

// Qt's reader as the show draws its picture: on black.
QImage onBlack(const QImage &image)
{
    QImage shown(image.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter(&shown).drawImage(0, 0, image);
    return shown;
}

int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest =
                std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

Q_DECLARE_METATYPE(Maker)

class tst_bmpGifToSize : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQtsReader_data()
    {
        QTest::addColumn<Maker>("bytes");
        QTest::addColumn<double>("scale"); // of the shown size to the natural one

        const auto add = [](const char *name, Maker make) {
            QTest::addRow("%s", name) << make << 1.0;
            QTest::addRow("%s, shrunk", name) << make << 0.6;
        };
        add("BMP 24-bit, bottom up", [] {
            return bmp({});
        });
        add("BMP 24-bit, top down", [] {
            return bmp({.height = -23});
        });
        add("BMP 32-bit", [] {
            return bmp({.bits = 32});
        });
        add("BMP 32-bit bit fields in a V4 header", [] {
            return bmp({.bits = 32, .compression = 3, .masks = {0xFF00, 0xFF0000, 0xFF000000}, .headerSize = 108});
        });
        add("BMP 16-bit 5-5-5", [] {
            return bmp({.bits = 16});
        });
        add("BMP 16-bit bit fields 5-6-5", [] {
            return bmp({.bits = 16, .compression = 3, .masks = {0xF800, 0x7E0, 0x1F}});
        });
        add("BMP 8-bit palette", [] {
            return bmp({.bits = 8});
        });
        add("BMP 4-bit palette, top down", [] {
            return bmp({.height = -23, .bits = 4});
        });
        add("BMP 1-bit palette", [] {
            return bmp({.bits = 1});
        });
        add("BMP OS/2 header, 8-bit palette", [] {
            return bmp({.bits = 8, .headerSize = 12});
        });
        // 8x3, bottom up: a run and a literal stretch of odd length (padded), a full run, two runs.
        add("BMP RLE8", [] {
            return bmp({.width = 8, .height = 3, .bits = 8, .compression = 1},
                QByteArray("\x03\x01\x00\x05\x02\x03\x01\x00\x03\x00\x00\x00"
                           "\x08\x02\x00\x00\x04\x03\x04\x01\x00\x01",
                    22));
        });
        // 8x2: alternating nibbles, then a literal of five nibbles (three bytes, padded) and a run.
        add("BMP RLE4", [] {
            return bmp({.width = 8, .height = 2, .bits = 4, .compression = 2},
                QByteArray("\x08\x12\x00\x00\x00\x05\x30\x12\x30\x00\x03\x11\x00\x01", 14));
        });
        // Large enough that the shrinker sums its rows on a thread of its own.
        QTest::newRow("BMP 24-bit of 4.6 megapixels, shrunk") << Maker([] {
            return bmp({.width = 2700, .height = 1700});
        }) << 0.3;
        add("GIF filling its screen, codes up to 12 bits", [] {
            return gif(QSize(160, 120), QRect(0, 0, 160, 120), false, -1);
        });
        add("GIF frame on a larger screen of its background colour", [] {
            return gif(QSize(90, 70), QRect(20, 10, 40, 30), false, -1);
        });
        add("GIF with a transparent colour", [] {
            return gif(QSize(90, 70), QRect(20, 10, 40, 30), false, 5);
        });
        add("GIF interlaced", [] {
            return gif(QSize(64, 51), QRect(0, 0, 64, 51), true, -1);
        });
        add("GIF frame reaching past a screen of zero", [] {
            return gif(QSize(0, 0), QRect(7, 5, 40, 30), false, -1);
        });
    }

    void sameAsQtsReader()
    {
        QFETCH(Maker, bytes);
        QFETCH(double, scale);
        const QString path = dir.filePath(QStringLiteral("picture"));
        QVERIFY(writeBytes(path, bytes()));
        const QImage qt(path);
        QVERIFY(!qt.isNull());
        const QSize shown = qt.size() * scale;
        const pictures::DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), [shown](QSize) {
            return shown;
        });
        QVERIFY(picture.ok());
        QCOMPARE(picture.natural, qt.size());
        QCOMPARE(picture.image.format(), pictures::shownFormat);
        const QImage expected = linearShrink(onBlack(qt), shown);
        const int difference = largestDifference(picture.image, expected);
        qInfo("largest channel difference from Qt's reader: %d", difference);
        QVERIFY(difference >= 0 && difference <= 2);
    }

    // However wide the codes, every value a frame's data gives is a byte, an index into a table of at most 256
    // colours: a first code after a clear may be any below the clear code, which lies past 255 for wide codes.
    void lzwGivesColourIndices_data()
    {
        QTest::addColumn<int>("minimumSize");
        for (const int size : {2, 8, 9, 11})
            QTest::addRow("codes from %d bits", size + 1) << size;
    }

    void lzwGivesColourIndices()
    {
        QFETCH(int, minimumSize);
        const int clear = 1 << minimumSize;
        // Clear, the highest code below it, end: each minimumSize + 1 bits, least significant first.
        quint32 bits = 0;
        int held = 0;
        QByteArray data;
        for (const int code : {clear, clear - 1, clear + 1}) {
            bits |= quint32(code) << held;
            held += minimumSize + 1;
            for (; held >= 8; held -= 8, bits >>= 8)
                data.append(char(bits & 0xFF));
        }
        if (held > 0)
            data.append(char(bits));
        QByteArray chain = char(data.size()) + data + QByteArray(1, '\0'); // one sub-block and its end
        QBuffer device(&chain);
        QVERIFY(device.open(QIODevice::ReadOnly));
        pictures::ByteStream stream(device);
        pictures::gifBlocks::SubBlocks blocks(stream);
        QList<int> indices;
        QVERIFY(pictures::gifBlocks::decodeLzw(blocks, minimumSize, [&](auto index) {
            indices << int(index);
        }));
        QCOMPARE(indices, QList<int>{(clear - 1) & 0xFF});
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(tst_bmpGifToSize)
#include "tst_bmpGifToSize.moc"
