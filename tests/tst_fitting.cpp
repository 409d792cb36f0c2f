// Fitting a picture to the screen: shrunk when too large, never enlarged, proportions kept.
#include "show/modPictures.h"

#include <QTest>

namespace
{

double twipsOf(int himetric)
{
    return himetric / modPictures::himetricPerTwip;
}

} // namespace

class tst_fitting : public QObject
{
    Q_OBJECT

private slots:
    void fitGeometry_data();
    void fitGeometry();
};

void tst_fitting::fitGeometry_data()
{
    QTest::addColumn<QSize>("himetric");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<float>("twipsPerPixel");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    // A 800 x 600 pixel screen at 15 twips per pixel unless said otherwise.
    QTest::newRow("natural") << QSize(10000, 5000) << 12000 << 9000 << 15.0f << false << twipsOf(10000)
                             << twipsOf(5000);
    QTest::newRow("too wide") << QSize(40000, 20000) << 12000 << 9000 << 15.0f << true << 12000.0 << 6000.0;
    // 12000 x 11205 is still too tall: 9000 high and 9000 / P wide, in whole pixels.
    QTest::newRow("too wide then too tall")
        << QSize(30000, 28000) << 12000 << 9000 << 15.0f << true << 9645.0 << 9000.0;
    QTest::newRow("too tall") << QSize(10000, 30000) << 12000 << 9000 << 15.0f << true << 3000.0 << 9000.0;
    QTest::newRow("square on landscape") << QSize(30000, 30000) << 12000 << 9000 << 15.0f << true << 9000.0 << 9000.0;
    QTest::newRow("square on portrait") << QSize(30000, 30000) << 6000 << 10500 << 15.0f << true << 6000.0 << 6000.0;
    QTest::newRow("square just within") << QSize(15874, 15874) << 12000 << 9000 << 15.0f << false << twipsOf(15874)
                                        << twipsOf(15874);
    QTest::newRow("square just over") << QSize(15875, 15875) << 12000 << 9000 << 15.0f << true << 9000.0 << 9000.0;
    // 21165 HIMETRIC is the widest whole length not beyond 12000 twips (11999.6).
    QTest::newRow("at the screen width") << QSize(21165, 10000) << 12000 << 9000 << 15.0f << false << twipsOf(21165)
                                         << twipsOf(10000);
    QTest::newRow("past the screen width")
        << QSize(21166, 10583) << 12000 << 9000 << 15.0f << true << 12000.0 << 6000.0;
    QTest::newRow("at the screen height")
        << QSize(10000, 15874) << 12000 << 9000 << 15.0f << false << twipsOf(10000) << twipsOf(15874);
    QTest::newRow("3840 x 2160 screen, too wide")
        << QSize(203200, 114300) << 57600 << 32400 << 15.0f << true << 57600.0 << 32400.0;
    QTest::newRow("3840 x 2160 screen, too tall")
        << QSize(100000, 60000) << 57600 << 32400 << 15.0f << true << 54000.0 << 32400.0;
    QTest::newRow("3840 x 2160 screen, natural")
        << QSize(80000, 50000) << 57600 << 32400 << 15.0f << false << twipsOf(80000) << twipsOf(50000);
    // 1024 x 768 pixels at 120 dpi: 4096 twips is 341.3 pixels, so 341 pixels.
    QTest::newRow("whole pixels at 12 twips")
        << QSize(60000, 20000) << 12288 << 9216 << 12.0f << true << 12288.0 << 4092.0;
}

void tst_fitting::fitGeometry()
{
    QFETCH(QSize, himetric);
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    QFETCH(float, twipsPerPixel);
    QFETCH(bool, scaled);
    QFETCH(double, width);
    QFETCH(double, height);

    const modPictures::Fit fit =
        modPictures::fitGeometry(himetric, screenWidth, screenHeight, twipsPerPixel, twipsPerPixel);
    QCOMPARE(fit.scaled, scaled);
    QCOMPARE_LE(std::abs(fit.width - width), 0.01);
    QCOMPARE_LE(std::abs(fit.height - height), 0.01);
}

QTEST_MAIN(tst_fitting)
#include "tst_fitting.moc"
