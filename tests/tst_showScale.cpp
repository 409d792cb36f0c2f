// The show at every device pixel ratio: one picture pixel is one device pixel, the picture centred in device
// pixels, and a large one fitted in device pixels. Each screen of the test platform has a ratio of its own.
#include "platform/settings/leadingNumber.h"
#include "show/Form1.h"
#include "show/modPictures.h"
#include "show/pictures/PictureBox.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace
{

// The test platform's screens: 800 x 600 logical pixels each, side by side, at these ratios.
const QList<double> ratios{1.0, 1.25, 1.5, 1.75, 2.0};

QByteArray screensJson()
{
    QByteArray json = R"({"screens":[)";
    for (qsizetype i = 0; i < ratios.size(); ++i) {
        if (i > 0)
            json += ',';
        json += QStringLiteral(R"({"name":"s%1","x":%2,"y":0,"width":800,"height":600,)"
                               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":%3})")
                    .arg(i)
                    .arg(i * 800)
                    .arg(ratios[i])
                    .toLatin1();
    }
    return json + "]}";
}

class ChosenScreenChoices : public StandInChoices
{
public:
    [[nodiscard]] QScreen *showScreen() const override
    {
        return screen;
    }
    QScreen *screen = nullptr;
};

// A checkerboard of single pixels: any resampling or half-pixel shift turns it grey.
QImage checkerboard(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 160));
    return image;
}

// A show window on the screen of the given ratio, over the pictures of C:\pics.
struct ScaledShow {
    explicit ScaledShow(int screenIndex)
    {
        QScreen *screen = QGuiApplication::screens().at(screenIndex);
        t.screen.area = screen->geometry();
        choices.screen = screen;
        choices.chosenFolder = QStringLiteral("C:\\pics");
        choices.fileNameValue = 0;
        choices.numberValue = 0;
        choices.helpValue = 0;
        t.makeFolder(choices.chosenFolder);
    }
    Form1 &start()
    {
        show = std::make_unique<Form1>(t.services, choices, progress);
        show->Form_Load();
        return *show;
    }

    TestServices t;
    ChosenScreenChoices choices;
    StandInProgress progress;
    std::unique_ptr<Form1> show;
};

} // namespace

class tst_showScale : public QObject
{
    Q_OBJECT

private slots:
    void screensHaveTheirRatios();
    void pictureDrawnPixelForPixel_data();
    void pictureDrawnPixelForPixel();
    void largePictureFittedInDevicePixels_data();
    void largePictureFittedInDevicePixels();
};

void tst_showScale::screensHaveTheirRatios()
{
    QCOMPARE(QGuiApplication::screens().size(), ratios.size());
    for (qsizetype i = 0; i < ratios.size(); ++i)
        QCOMPARE(QGuiApplication::screens().at(i)->devicePixelRatio(), ratios[i]);
}

void tst_showScale::pictureDrawnPixelForPixel_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QSize>("picture");

    for (qsizetype i = 0; i < ratios.size(); ++i) {
        const QByteArray ratio = QByteArray::number(ratios[i]);
        QTest::addRow("ratio %s, 400 x 300", ratio.constData()) << int(i) << QSize(400, 300);
        QTest::addRow("ratio %s, 401 x 299", ratio.constData()) << int(i) << QSize(401, 299);
    }
}

void tst_showScale::pictureDrawnPixelForPixel()
{
    QFETCH(int, screen);
    QFETCH(QSize, picture);

    ScaledShow s(screen);
    const QImage board = checkerboard(picture);
    QVERIFY(board.save(s.t.host(QStringLiteral("C:\\pics\\board.bmp")), "BMP"));
    Form1 &show = s.start();
    QVERIFY(show.isVisible());

    const double ratio = ratios[screen];
    const QSize device(int(std::lround(800 * ratio)), int(std::lround(600 * ratio)));
    const QRect place = show.placeOnScreen();
    QCOMPARE(place.size(), picture); // never scaled: it fits
    QVERIFY(std::abs(place.left() - (device.width() - picture.width()) / 2.0) <= 0.5);
    QVERIFY(std::abs(place.top() - (device.height() - picture.height()) / 2.0) <= 0.5);
    QCOMPARE(show.Image1->shownImage().size(), picture); // at its own size: never scaled

    const QImage frame = show.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(frame.size(), device);
    int exact = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            exact += frame.pixel(place.left() + x, place.top() + y) == board.pixel(x, y);
    QCOMPARE(exact, picture.width() * picture.height());
    // Black all round it.
    QCOMPARE(frame.pixel(place.left() - 1, place.top() + 5), qRgb(0, 0, 0));
    QCOMPARE(frame.pixel(place.right() + 1, place.top() + 5), qRgb(0, 0, 0));
    QCOMPARE(frame.pixel(place.left() + 5, place.top() - 1), qRgb(0, 0, 0));
    QCOMPARE(frame.pixel(place.left() + 5, place.bottom() + 1), qRgb(0, 0, 0));
}

void tst_showScale::largePictureFittedInDevicePixels_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("scaled");

    // 800 x 600 logical: 1000 x 750 device pixels at 1.25, 1200 x 900 at 1.5, 1400 x 1050 at 1.75, 1600 x 1200 at 2.
    QTest::newRow("1.25, too wide") << 1 << QSize(2000, 500) << QSize(1000, 250) << true;
    QTest::newRow("1.25, fits") << 1 << QSize(900, 700) << QSize(900, 700) << false;
    QTest::newRow("1.5, too tall") << 2 << QSize(600, 1800) << QSize(300, 900) << true;
    QTest::newRow("1.5, square") << 2 << QSize(2000, 2000) << QSize(900, 900) << true;
    QTest::newRow("1.75, too wide and then too tall") << 3 << QSize(2800, 2300) << QSize(1278, 1050) << true;
    // The HIMETRIC factor makes a picture of exactly the screen's size a little wider than the screen: scaled, to
    // the size it has.
    QTest::newRow("2, the screen's size") << 4 << QSize(1600, 1200) << QSize(1600, 1200) << true;
    QTest::newRow("2, a pixel smaller") << 4 << QSize(1599, 1199) << QSize(1599, 1199) << false;
}

void tst_showScale::largePictureFittedInDevicePixels()
{
    QFETCH(int, screen);
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QFETCH(bool, scaled);

    ScaledShow s(screen);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(s.t.host(QStringLiteral("C:\\pics\\big.bmp")), "BMP"));
    Form1 &show = s.start();

    QCOMPARE(show.imageOnScreen().size(), shown); // decoded at the size it is shown at
    QCOMPARE(show.placeOnScreen().size(), shown);
    // The fit the show decided with: shrunk, or shown at its own size.
    const modPictures::DeviceScreen fitScreen = modPictures::deviceScreen(s.t.screen,
        platform::toInteger32(s.t.screen.widthTwips()),
        platform::toInteger32(s.t.screen.heightTwips()),
        show.devicePixelRatioF());
    QCOMPARE(modPictures::pixelFit(picture, fitScreen).scaled, scaled);
    const double ratio = ratios[screen];
    const QSize device(int(std::lround(800 * ratio)), int(std::lround(600 * ratio)));
    QVERIFY(QRect(QPoint(0, 0), device).contains(show.placeOnScreen()));
    const QImage frame = show.grab().toImage();
    QCOMPARE(frame.pixelColor(show.placeOnScreen().center()), QColor(Qt::darkGreen));
}

int main(int argc, char *argv[])
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(screensJson()) < 0)
            return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication application(argc, argv);
    tst_showScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_showScale.moc"
