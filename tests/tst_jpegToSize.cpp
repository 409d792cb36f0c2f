// JPEGs decoded straight to the size they are shown at: the same picture as Qt's reader decodes, shrunk in linear
// light afterwards (colour, grey and CMYK), every orientation upright, the filter's levels exact, the library's
// reduction kept to twice the target, and what cannot be decoded failed cleanly.
#include "show/pictures/RowShrinker.h"
#include "show/pictures/jpegToSize.h"
#include "show/pictures/pictureDecode.h"
#include "support/linearShrink.h"
#include "support/pictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>

namespace
{

// Smooth gradients under a grid of hard edges: what a photo has, and where two ways of scaling would part.
QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const bool block = ((x / 37) + (y / 23)) % 2 == 0;
            line[x] = qRgb(255 * x / size.width(), block ? 200 : 40, 255 * y / size.height());
        }
    }
    return image;
}

QByteArray jpegBytes(const QImage &image, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? buffer.data() : QByteArray();
}

// The bytes with an EXIF block giving the orientation (1 to 8) right after the start marker.
QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff.append(QByteArray("\x01\x00", 2)); // one entry
    tiff.append(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8)).append(char(orientation)).append(3, '\0');
    tiff.append(QByteArray(4, '\0')); // no further directory
    QByteArray app1("\xFF\xE1", 2);
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append(QByteArray("Exif\0\0", 6)).append(tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The largest difference of any channel of any pixel; -1 for images of different sizes.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            largest = qMax(largest, qAbs(qRed(l[x]) - qRed(r[x])));
            largest = qMax(largest, qAbs(qGreen(l[x]) - qGreen(r[x])));
            largest = qMax(largest, qAbs(qBlue(l[x]) - qBlue(r[x])));
        }
    }
    return largest;
}

// The colour picture as libjpeg decodes it at numerator/8 (as djpeg -scale does); null when it cannot.
QImage libraryDecoded(const QByteArray &bytes, int numerator)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const uchar *>(bytes.constData()), (unsigned long)(bytes.size()));
    QImage image;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        info.out_color_space = JCS_EXT_BGRX;
        info.scale_num = unsigned(numerator);
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row[1] = {image.scanLine(int(info.output_scanline))};
            jpeg_read_scanlines(&info, row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return image;
}

// The size libjpeg decodes a stored picture at on its way to target: its sides times the scale, rounded up.
QSize libraryScaled(QSize stored, QSize target)
{
    const int numerator = pictures::jpegScaleNumerator(stored, target);
    return {(stored.width() * numerator + 7) / 8, (stored.height() * numerator + 7) / 8};
}

QImage shrunk(const QList<QList<QRgb>> &rows, QSize target)
{
    const QSize source(int(rows.first().size()), int(rows.size()));
    pictures::RowShrinker shrinker(source, target);
    for (const QList<QRgb> &row : rows) {
        QByteArray bytes;
        for (const QRgb pixel : row) // blue, green, red
            bytes.append(char(qBlue(pixel))).append(char(qGreen(pixel))).append(char(qRed(pixel)));
        shrinker.addRow(reinterpret_cast<const uchar *>(bytes.constData()));
    }
    return shrinker.takeImage();
}

QImage imageOf(const QList<QList<QRgb>> &rows)
{
    QImage image(int(rows.first().size()), int(rows.size()), pictures::shownFormat);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
}

QRgb grey(int level)
{
    return qRgb(level, level, level);
}

} // namespace

using Rows = QList<QList<QRgb>>;

class tst_jpegToSize : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
    }

    // Decoded straight to the target, a photo looks as the library decodes it at its own scale, shrunk in linear
    // light afterwards (Qt's reader offers only halvings): the same scale is chosen, and only rounding parts the two.
    void sameAsReaderScaled_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("progressive");

        QTest::newRow("5/8 then shrunk, as a 6000x4000 photo on a 1080 screen")
            << QSize(1500, 1000) << QSize(405, 270) << false;
        QTest::newRow("progressive") << QSize(1500, 1000) << QSize(405, 270) << true;
        QTest::newRow("exactly an eighth") << QSize(800, 640) << QSize(100, 80) << false;
        QTest::newRow("the whole size") << QSize(321, 123) << QSize(321, 123) << false;
        QTest::newRow("just under the whole size") << QSize(640, 480) << QSize(639, 479) << false;
        QTest::newRow("odd sizes, stretched other ways") << QSize(999, 555) << QSize(301, 400) << false;
        QTest::newRow("one pixel") << QSize(64, 48) << QSize(1, 1) << false;
        QTest::newRow("a line") << QSize(700, 3) << QSize(90, 1) << false;
    }

    void sameAsReaderScaled()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, target);
        QFETCH(bool, progressive);
        const QByteArray bytes = jpegBytes(photoLike(stored), progressive);
        QVERIFY(!bytes.isEmpty());

        const QImage expected =
            linearShrink(libraryDecoded(bytes, pictures::jpegScaleNumerator(stored, target)), target);
        QCOMPARE(expected.size(), target);

        const QImage decoded = decodeFile(bytes, target);
        QCOMPARE(decoded.size(), target);
        QCOMPARE(decoded.format(), pictures::shownFormat);
        const int difference = largestDifference(decoded, expected);
        qInfo("largest channel difference from the library's decode shrunk: %d", difference);
        QVERIFY(difference >= 0 && difference <= 2);
    }

    // The library reduces only as far as it keeps twice the target in both directions, the filter does the rest.
    void libraryScale_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("numerator");
        QTest::newRow("48 MP to 1920x1080: 3000x2250") << QSize(8000, 6000) << QSize(1440, 1080) << 3;
        QTest::newRow("48 MP to 3840x2160: 6000x4500") << QSize(8000, 6000) << QSize(2880, 2160) << 6;
        QTest::newRow("24 MP to 1920x1080: 3750x2500") << QSize(6000, 4000) << QSize(1620, 1080) << 5;
        QTest::newRow("exactly a sixteenth: 1/8") << QSize(1600, 1600) << QSize(100, 100) << 1;
        QTest::newRow("less than twice: whole") << QSize(1000, 700) << QSize(600, 420) << 8;
        QTest::newRow("the narrower direction decides") << QSize(4000, 1000) << QSize(1000, 100) << 4;
        QTest::newRow("tiny target: the library's least") << QSize(64000, 64000) << QSize(1, 1) << 1;
    }

    void libraryScale()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, target);
        QFETCH(int, numerator);
        QCOMPARE(pictures::jpegScaleNumerator(stored, target), numerator);
    }

    // Grey and CMYK pictures take the same path, and come out as Qt's reader shows them.
    void otherColourSpaces_data()
    {
        QTest::addColumn<int>("components");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QSize>("target");
        QTest::newRow("grey") << 1 << false << QSize(405, 270);
        QTest::newRow("grey, progressive") << 1 << true << QSize(405, 270);
        QTest::newRow("CMYK") << 4 << false << QSize(405, 270);
        QTest::newRow("CMYK, progressive, whole size") << 4 << true << QSize(1500, 1000);
    }

    void otherColourSpaces()
    {
        QFETCH(int, components);
        QFETCH(bool, progressive);
        QFETCH(QSize, target);
        const QString path = dir.filePath(QStringLiteral("colours.jpg"));
        QImage source(1500, 1000, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgb(x * 255 / 1500, (x + y) * 255 / 2500, 255 - y * 255 / 1000));
        QVERIFY(writeJpeg(path, {source.size(), components, progressive, 95}, [&](int y, uchar *row) {
            const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                if (components == 1) {
                    *row++ = uchar(qGray(line[x]));
                } else { // Adobe's inverted CMYK, of a full black channel
                    *row++ = uchar(qRed(line[x]));
                    *row++ = uchar(qGreen(line[x]));
                    *row++ = uchar(qBlue(line[x]));
                    *row++ = 255;
                }
            }
        }));
        // Qt's reader read whole and shrunk in linear light as a colour image: its scaled reads of grey and CMYK
        // pictures blur them, and libjpeg's own reduction parts from a filter at hard edges, so the picture is smooth.
        const QImage expected = linearShrink(QImage(path), target);
        QCOMPARE(expected.size(), target);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const QImage decoded = pictures::decodeJpegToSize(fd, target);
        ::close(fd);
        const int difference = largestDifference(decoded, expected);
        qInfo("largest channel difference from Qt's reader: %d", difference);
        QVERIFY(difference >= 0 && difference <= 12);
    }

    // Every EXIF orientation comes out upright at the fitted size, as Qt's reader turns it.
    void upright_data()
    {
        QTest::addColumn<int>("orientation");
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("orientation %d", orientation) << orientation;
    }

    void upright()
    {
        QFETCH(int, orientation);
        const QByteArray bytes = withOrientation(jpegBytes(photoLike(QSize(600, 400)), false), orientation);
        const QString path = dir.filePath(QStringLiteral("turned.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();

        // Qt's reader takes the scaled size as stored, before it turns the picture: it decodes at the library's
        // scale, turned, and the test's own filter shrinks that.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize stored = reader.size();
        const QSize natural = turned ? stored.transposed() : stored;
        const QSize fitted(natural.width() * 2 / 7, natural.height() * 2 / 7);
        reader.setScaledSize(libraryScaled(stored, turned ? fitted.transposed() : fitted));
        const QImage expected = linearShrink(reader.read(), fitted);
        QCOMPARE(expected.size(), fitted);

        const pictures::DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), [fitted](QSize) {
            return fitted;
        });
        QVERIFY(picture.ok());
        QCOMPARE(picture.natural, natural);
        QCOMPARE(picture.image.size(), fitted);
        QCOMPARE(picture.image.format(), pictures::shownFormat); // turning keeps the format
        const int difference = largestDifference(picture.image, expected);
        qInfo("largest channel difference from Qt's reader: %d", difference);
        QVERIFY(difference >= 0 && difference <= 2);
    }

    // Each target pixel is its source pixels weighed by the filter in linear light (values worked out apart, from
    // the filter's formula): averages of light, not of levels, so black and white make 188, not 128.
    void linearLight_data()
    {
        QTest::addColumn<Rows>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<Rows>("expected");

        const Rows corners = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(10, 20, 30)}};
        QTest::newRow("the same size keeps every pixel") << corners << QSize(2, 2) << corners;
        QTest::newRow("one pixel for all") << corners << QSize(1, 1) << Rows{{qRgb(137, 137, 138)}};
        QTest::newRow("black and white") << Rows{{grey(0), grey(255)}} << QSize(1, 1) << Rows{{grey(188)}};
        QTest::newRow("pairs of rows") << Rows{{grey(0)}, {grey(100)}, {grey(200)}, {grey(255)}} << QSize(1, 2)
                                       << Rows{{grey(99)}, {grey(219)}};
        QTest::newRow("three columns into two")
            << Rows{{grey(0), grey(90), grey(180)}} << QSize(2, 1) << Rows{{grey(55), grey(153)}};
        QTest::newRow("five rows into three") << Rows{{grey(30)}, {grey(60)}, {grey(90)}, {grey(120)}, {grey(150)}}
                                              << QSize(1, 3) << Rows{{grey(46)}, {grey(93)}, {grey(137)}};
    }

    void linearLight()
    {
        QFETCH(Rows, source);
        QFETCH(QSize, target);
        QFETCH(Rows, expected);
        const QImage image = shrunk(source, target);
        QCOMPARE(image.size(), target);
        QCOMPARE(image, imageOf(expected));
    }

    // A picture of the largest size shrunk to a few pixels keeps its level: sums over thousands of taps stay exact.
    void largestPictureKeepsItsLevel()
    {
        const QSize source(16384, 16384);
        pictures::RowShrinker shrinker(source, QSize(3, 2));
        const QByteArray row(qsizetype(3) * source.width(), char(144));
        for (int y = 0; y < source.height(); ++y)
            shrinker.addRow(reinterpret_cast<const uchar *>(row.constData()));
        const QImage image = shrinker.takeImage();
        QCOMPARE(image.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(image.pixel(x, y), qRgb(144, 144, 144));
    }

    void rowsMissing()
    {
        pictures::RowShrinker shrinker(QSize(4, 4), QSize(2, 2));
        const QByteArray row(12, '\x7f');
        for (int i = 0; i < 3; ++i)
            shrinker.addRow(reinterpret_cast<const uchar *>(row.constData()));
        QVERIFY(shrinker.takeImage().isNull());
    }

    // What it cannot decode fails with a null image; either way the file's offset is where it was, for a reader
    // that goes on with it.
    void notTaken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("decoded");

        QImage grey(64, 48, QImage::Format_Grayscale8);
        grey.fill(128);
        const QByteArray colour = jpegBytes(photoLike(QSize(64, 48)), false);
        QTest::newRow("colour") << colour << QSize(32, 24) << true;
        QTest::newRow("greyscale") << jpegBytes(grey, false) << QSize(32, 24) << true;
        QTest::newRow("larger than the picture") << colour << QSize(65, 48) << false;
        QTest::newRow("no JPEG") << QByteArray("GIF89a, not a photo at all") << QSize(32, 24) << false;
        QTest::newRow("damaged after its start") << colour.left(20) + QByteArray(200, '\x55') << QSize(32, 24) << false;
        // Qt's reader shows a photo cut short as far as it goes; so does this.
        QTest::newRow("cut short") << colour.left(colour.size() / 2) << QSize(32, 24) << true;
    }

    void notTaken()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, target);
        QFETCH(bool, decoded);
        const QImage image = decodeFile(bytes, target, 7);
        QCOMPARE(!image.isNull(), decoded);
        if (decoded)
            QCOMPARE(image.size(), target);
    }

private:
    // Decodes bytes from a file of the test's, checking that the file's offset is left at offsetBefore.
    QImage decodeFile(const QByteArray &bytes, QSize target, off_t offsetBefore = 0)
    {
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QImage(QSize(1, 1), QImage::Format_Mono); // a size no test asks for
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::lseek(fd, offsetBefore, SEEK_SET) != offsetBefore)
            return QImage(QSize(1, 1), QImage::Format_Mono);
        QImage decoded = pictures::decodeJpegToSize(fd, target);
        const off_t offsetAfter = ::lseek(fd, 0, SEEK_CUR);
        ::close(fd);
        if (offsetAfter != offsetBefore)
            return QImage(QSize(1, 1), QImage::Format_Mono);
        return decoded;
    }

    QTemporaryDir dir;
};

QTEST_MAIN(tst_jpegToSize)
#include "tst_jpegToSize.moc"
