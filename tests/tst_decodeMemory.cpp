// Hostile pictures that claim huge sizes in few bytes, and real ones that are huge: each decoded (or refused) in a
// child process whose peak memory is read from /proc, so that what a file may cost is measured, not assumed.
#include "show/pictures/pictureDecode.h"
#include "support/pictureFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace
{

using Maker = std::function<bool(const QString &path)>;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

Maker bytesOf(const std::function<QByteArray()> &make)
{
    return [make](const QString &path) {
        return writeFile(path, make());
    };
}

// A photo-like picture of the given size: gradients, edges and grain, so that it compresses as a photo does (a
// couple of bits a pixel) rather than to nothing.
Maker photo(QSize size, bool progressive)
{
    return [size, progressive](const QString &path) {
        QRandomGenerator grain(7);
        return writeJpeg(path, {size, 3, progressive, 85}, [&](int y, uchar *row) {
            for (int x = 0; x < size.width(); ++x, row += 3) {
                const int noise = int(grain.bounded(24));
                row[0] = uchar((x * 255 / size.width() + noise) & 0xFF);
                row[1] = uchar(((x / 97 + y / 61) % 2 ? 190 : 60) + noise);
                row[2] = uchar((y * 255 / size.height() + noise) & 0xFF);
            }
        });
    };
}

// A valid small photo behind segments the decoder must pass over: `count` comment and Exif-named APP1 segments of
// the largest length, about 64 KiB each.
QByteArray behindSegments(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.jpg"));
    if (!photo(QSize(640, 480), false)(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray jpeg = file.readAll();
    QByteArray out = jpeg.left(2);
    QByteArray payload(65533, 'x');
    payload.replace(0, 6, QByteArray("Exif\0\0", 6)); // a block with no orientation in it
    out.reserve(qsizetype(count) * 65537 + jpeg.size());
    for (int i = 0; i < count; ++i)
        out.append(i % 2 ? "\xFF\xFE\xFF\xFF" : "\xFF\xE1\xFF\xFF", 4).append(payload);
    return out.append(jpeg.mid(2));
}

// A run-length encoded BMP of any size in a few bytes: it ends at once, so every pixel is the palette's first colour.
QByteArray runLengthBmp(QSize size, int bits)
{
    const int entries = 1 << bits;
    QByteArray out("BM");
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, quint32(54 + 4 * entries), 4);
    putLe(out, 40, 4);
    putLe(out, quint32(size.width()), 4);
    putLe(out, quint32(size.height()), 4);
    putLe(out, 1, 2);
    putLe(out, quint32(bits), 2);
    putLe(out, bits == 8 ? 1 : 2, 4);
    out.append(QByteArray(20, '\0'));
    out.append(QByteArray("\x30\x60\x90\x00", 4)).append(QByteArray(qsizetype(4) * (entries - 1), '\xFF'));
    return out.append(QByteArray("\x00\x01", 2)); // the end of the picture
}

QSize fitted(QSize natural)
{
    return natural.width() <= 800 && natural.height() <= 600 ? natural : natural.scaled(800, 600, Qt::KeepAspectRatio);
}

} // namespace

Q_DECLARE_METATYPE(Maker)

class tst_decodeMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // Decoded or refused, no file costs more than its limit above the process's memory at the start of the decode.
    void peakMemory_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("mostMiB"); // peak growth allowed

        QTest::newRow("JPEG 16383x16383, 4 components, one scan of the first: 2.1 GB of coefficients") << bytesOf([] {
            return jpegOneScanOfMany(QSize(16383, 16383), 4);
        }) << u"jpg"_qs << false << 32;
        QTest::newRow("JPEG 16383x16383, 3 components, one scan of the first: 1.6 GB of coefficients") << bytesOf([] {
            return jpegOneScanOfMany(QSize(16383, 16383), 3);
        }) << u"jpg"_qs << false << 32;
        QTest::newRow("progressive photo of 96 megapixels: 288 MB of coefficients")
            << photo(QSize(12000, 8000), true) << u"jpg"_qs << true << 400;
        QTest::newRow("RLE8 BMP claiming 16384x16384") << bytesOf([] {
            return runLengthBmp(QSize(16384, 16384), 8);
        }) << u"bmp"_qs << true << 16;
        QTest::newRow("RLE4 BMP claiming 16384x16384") << bytesOf([] {
            return runLengthBmp(QSize(16384, 16384), 4);
        }) << u"bmp"_qs << true << 16;
        QTest::newRow("GIF whose 1x1 frame sits at 16000,16000") << bytesOf([] {
            return gifBytes({.screen = QSize(0, 0),
                .frame = QRect(16000, 16000, 1, 1),
                .palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                .indices = "\x01"});
        }) << u"gif"_qs << true << 16;
        QTest::newRow("interlaced GIF frame of 16000x16000 in a few bytes") << bytesOf([] {
            return gifBytes({.screen = QSize(16000, 16000),
                .frame = QRect(0, 0, 16000, 16000),
                .palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                .indices = QByteArray(64, '\0'),
                .interlaced = true});
        }) << u"gif"_qs << true << 48; // its rows are held as indices: the sanitizer's shadow of them is 32 MB
        QTest::newRow("640x480 JPEG behind 20 MB of comment and APP1 segments") << bytesOf([] {
            return behindSegments(320);
        }) << u"jpg"_qs << true << 10;
    }

    void peakMemory()
    {
        QFETCH(Maker, make);
        QFETCH(QString, ending);
        QFETCH(bool, shown);
        QFETCH(int, mostMiB);
        const QString path = dir.filePath(u"picture."_qs + ending);
        QVERIFY(make(path));
        const qint64 fileSize = QFile(path).size();
        QSize natural;
        const ChildRun run = runInChild([&path] {
            const pictures::DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), fitted);
            // A BMP that ends at once shows its first colour; a GIF its black background.
            const QRgb corner = path.endsWith(u"bmp"_qs) ? qRgb(0x90, 0x60, 0x30) : qRgb(0, 0, 0);
            return picture.ok() && picture.image.size() == fitted(picture.natural)
                && (path.endsWith(u"jpg"_qs) || picture.image.pixel(0, 0) == corner);
        });
        QFile::remove(path);
        qInfo("%s a file of %lld bytes; peak memory %.1f MB above the start",
            run.succeeded ? "showed" : "refused",
            fileSize,
            double(run.peakGrowthKiB) / 1024);
        QVERIFY(run.exited);
        QCOMPARE(run.succeeded, shown);
        QVERIFY(run.peakGrowthKiB >= 0);
        QVERIFY2(run.peakGrowthKiB < qint64(mostMiB) * 1024, qPrintable(QString::number(run.peakGrowthKiB)));
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(tst_decodeMemory)
#include "tst_decodeMemory.moc"
