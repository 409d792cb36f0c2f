// The picture control over the show's decode: what it puts up, what is refused, and how it draws.
#include "platform/RuntimeError.h"
#include "show/modPictures.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/pictureDecode.h"
#include "support/ShowFixture.h"
#include "support/pictureFiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace
{

using platform::ErrorNumber;

const QColor white(255, 255, 255);

bool near(const QColor &actual, const QColor &expected, int tolerance = 30)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor pixelAt(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// A JPEG with an EXIF block saying "rotate 90 degrees clockwise to view" (orientation 6).
QByteArray jpegTurnedRight(QSize stored)
{
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff.append(QByteArray("\x01\x00", 2)); // one entry
    tiff.append(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00", 12)); // orientation 6
    tiff.append(QByteArray(4, '\0')); // no further directory
    QByteArray app1("\xFF\xE1", 2);
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append(QByteArray("Exif\0\0", 6)).append(tiff);
    QByteArray bytes = pictureBytes(stored);
    return bytes.left(2) + app1 + bytes.mid(2);
}

// Decodes path as the show does, at the size targetFor gives (the natural size when empty), and puts it up.
pictures::DecodedPicture putUp(pictures::PictureBox &box, const QString &path, pictures::TargetSize targetFor = {})
{
    const pictures::DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), targetFor);
    box.setPicture(picture);
    return picture;
}

pictures::TargetSize fixedSize(QSize size)
{
    return [size](QSize) {
        return size;
    };
}

} // namespace

class tst_pictureBox : public QObject
{
    Q_OBJECT

private slots:
    void pictureBoxLoad_data();
    void pictureBoxLoad();
    void pictureBoxDecodesAtShownSize();
    void pictureBoxTopDownBmp();
    void pictureBoxOrientation();
    void pictureBoxHimetric();
};

void tst_pictureBox::pictureBoxLoad_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<int>("error");

    QTest::newRow("jpeg") << QStringLiteral("jpg") << QSize(120, 80) << 0;
    QTest::newRow("gif") << QStringLiteral("gif") << QSize(120, 80) << 0;
    QTest::newRow("bmp") << QStringLiteral("bmp") << QSize(120, 80) << 0;
    QTest::newRow("top-down bmp") << QStringLiteral("top-down bmp") << QSize(6, 4) << 0;
    QTest::newRow("png") << QStringLiteral("png inside") << QSize() << int(ErrorNumber::InvalidPicture);
    QTest::newRow("text") << QStringLiteral("text") << QSize() << int(ErrorNumber::InvalidPicture);
    QTest::newRow("empty") << QStringLiteral("empty") << QSize() << int(ErrorNumber::InvalidPicture);
    QTest::newRow("jpeg claiming 30000 x 30000")
        << QStringLiteral("huge claim") << QSize() << int(ErrorNumber::InvalidPicture);
    QTest::newRow("bmp claiming 30000 x 30000")
        << QStringLiteral("huge bmp") << QSize() << int(ErrorNumber::InvalidPicture);
    QTest::newRow("missing") << QStringLiteral("deleted") << QSize() << int(ErrorNumber::FileNotFound);
    QTest::newRow("folder") << QStringLiteral("folder") << QSize() << int(ErrorNumber::FileNotFound);
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QSize() << int(ErrorNumber::FileNotFound);
}

void tst_pictureBox::pictureBoxLoad()
{
    QFETCH(QString, kind);
    QFETCH(QSize, natural);
    QFETCH(int, error);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.jpg"));
    QVERIFY(writePicture(path, QSize(8, 8)));
    if (kind == u"jpg" || kind == u"gif" || kind == u"bmp") {
        // Named .jpg whatever it holds: the control goes by the content.
        const QString source = dir.filePath(QStringLiteral("source.") + kind);
        QVERIFY(writePicture(source, natural));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(source, path));
    } else if (kind == u"top-down bmp") {
        QVERIFY(writeBytes(path, bmpFile(6, -4, {Qt::white, Qt::white, Qt::red, Qt::red})));
    } else if (kind == u"huge bmp") {
        QVERIFY(writeBytes(path, bmpFile(30000, 30000, {})));
    } else if (kind == u"folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(makeUnloadable(kind, path));
    }

    pictures::PictureBox box;
    if (error == 0) {
        const pictures::DecodedPicture picture = putUp(box, path);
        QCOMPARE(picture.natural, natural);
        QCOMPARE(box.size(), natural);
        QCOMPARE(box.shownImage().size(), natural);
        return;
    }
    QVERIFY(writePicture(dir.filePath(QStringLiteral("good.jpg")), QSize(8, 8)));
    putUp(box, dir.filePath(QStringLiteral("good.jpg")));
    try {
        putUp(box, path);
        QFAIL("loaded");
    } catch (const platform::RuntimeError &refused) {
        QCOMPARE(int(refused.number()), error);
    }
    // A refused file leaves nothing to draw, not even the picture before it.
    QVERIFY(box.shownImage().isNull());
}

void tst_pictureBox::pictureBoxDecodesAtShownSize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    QVERIFY(writePicture(path, QSize(4000, 3000)));

    // Decoded whole, this picture takes 48 MB; with a 16 MB ceiling only a reduced decode can succeed.
    pictures::allowLargestPictures(); // once only: it must not lift the ceiling set here
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(16);
    const auto restore = qScopeGuard([&] {
        QImageReader::setAllocationLimit(previousLimit);
    });

    pictures::PictureBox box;
    const pictures::DecodedPicture picture = putUp(box, path, fixedSize(QSize(400, 300)));
    QCOMPARE(picture.natural, QSize(4000, 3000));
    QCOMPARE(box.size(), QSize(400, 300));
    QVERIFY(near(pixelAt(&box, QPoint(20, 20)), white));
    QVERIFY(near(pixelAt(&box, QPoint(380, 280)), orange));

    // The ceiling is real: the same picture at its natural size is refused.
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, putUp(box, path));
}

void tst_pictureBox::pictureBoxTopDownBmp()
{
    QTemporaryDir dir;
    const QString topDown = dir.filePath(QStringLiteral("top.bmp"));
    const QString bottomUp = dir.filePath(QStringLiteral("bottom.bmp"));
    const QList<QColor> rows{Qt::white, Qt::white, Qt::white, Qt::red, Qt::red, Qt::red};
    QVERIFY(writeBytes(topDown, bmpFile(8, -6, rows)));
    QVERIFY(writeBytes(bottomUp, bmpFile(8, 6, rows)));

    for (const QString &path : {topDown, bottomUp}) {
        pictures::PictureBox box;
        QCOMPARE(putUp(box, path).natural, QSize(8, 6));
        QCOMPARE(pixelAt(&box, QPoint(3, 0)), QColor(Qt::white));
        QCOMPARE(pixelAt(&box, QPoint(3, 5)), QColor(Qt::red));
    }
}

void tst_pictureBox::pictureBoxOrientation()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
    QVERIFY(writePicture(plain, QSize(200, 100)));
    QVERIFY(writeBytes(turned, jpegTurnedRight(QSize(200, 100))));

    // Without EXIF the picture stands as stored: white quarter top left.
    pictures::PictureBox box;
    QCOMPARE(putUp(box, plain).natural, QSize(200, 100));
    QVERIFY(near(pixelAt(&box, QPoint(10, 10)), white));
    QVERIFY(near(pixelAt(&box, QPoint(190, 90)), orange));

    // Turned a quarter right, the white quarter goes to the top right; also when drawn scaled.
    QCOMPARE(putUp(box, turned).natural, QSize(100, 200));
    QCOMPARE(box.size(), QSize(100, 200));
    QVERIFY(near(pixelAt(&box, QPoint(90, 10)), white));
    QVERIFY(near(pixelAt(&box, QPoint(10, 190)), orange));
    putUp(box, turned, fixedSize(QSize(50, 100)));
    QVERIFY(near(pixelAt(&box, QPoint(45, 5)), white));
    QVERIFY(near(pixelAt(&box, QPoint(5, 95)), orange));
}

void tst_pictureBox::pictureBoxHimetric()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(writePicture(path, QSize(120, 80)));
    const QSize natural = pictures::decodePicture(QFile::encodeName(path), {}).natural;
    // 2540 HIMETRIC to 1440 twips: 120 x 80 pixels at 15 twips are 1800 x 1200 twips.
    QCOMPARE(modPictures::himetricOf(natural, 15, 15), QSize(3175, 2117));
    QCOMPARE(modPictures::himetricOf(natural, 12, 12), QSize(2540, 1693));
}

QTEST_MAIN(tst_pictureBox)
#include "tst_pictureBox.moc"
