#include "TestServices.h"
#include "startup/frmSplash.h"
#include "startup/splashLayout.h"

#include <QLabel>
#include <QTest>

class tst_splash : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void windowFollowsLayout_data();
    void windowFollowsLayout();
    void pause_data();
    void pause();
    void startUpSequence();
    void clockSetBack();
};

void tst_splash::layout_data()
{
    QTest::addColumn<float>("twipsPerPixel");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QRectF>("image");
    QTest::addColumn<QRectF>("version");
    QTest::addColumn<QRectF>("notice");
    QTest::addColumn<QRectF>("emailCaption");
    QTest::addColumn<QRectF>("email");

    QTest::newRow("96 dpi: window fits the picture")
        << 15.0f << QSizeF(4095, 5415) << QRectF(0, 0, 4095, 5415) << QRectF(3000, 5160, 615, 255)
        << QRectF(120, 4680, 3855, 255) << QRectF(120, 4080, 1455, 255) << QRectF(1800, 4080, 2295, 255);
    QTest::newRow("120 dpi: labels move, picture centred")
        << 12.0f << QSizeF(4092, 4332) << QRectF(408, 0, 3276, 4332) << QRectF(2280, 4080, 615, 255)
        << QRectF(120, 3600, 3855, 255) << QRectF(120, 0, 1455, 255) << QRectF(1800, 0, 2295, 255);
    QTest::newRow("144 dpi: the design stays")
        << 10.0f << QSizeF(4095, 5475) << QRectF(0, 0, 2730, 3610) << QRectF(3000, 5160, 615, 255)
        << QRectF(120, 4680, 3855, 255) << QRectF(120, 4080, 1455, 255) << QRectF(1800, 4080, 2295, 255);
}

void tst_splash::layout()
{
    QFETCH(float, twipsPerPixel);
    const splashLayout::Layout layout = splashLayout::forDensity(273, 361, twipsPerPixel);
    QTEST(layout.window, "window");
    QTEST(layout.Image1, "image");
    QTEST(layout.Label1, "version");
    QTEST(layout.Label2, "notice");
    QTEST(layout.Label3, "emailCaption");
    QTEST(layout.Label4, "email");
}

void tst_splash::windowFollowsLayout_data()
{
    QTest::addColumn<float>("twipsPerPixel");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("image");
    QTest::addColumn<QPoint>("emailCaption");

    QTest::newRow("96 dpi") << 15.0f << 1.0 << QSize(273, 361) << QRect(0, 0, 273, 361) << QPoint(8, 272);
    QTest::newRow("120 dpi") << 12.0f << 1.0 << QSize(341, 361) << QRect(34, 0, 273, 361) << QPoint(10, 0);
    // Scaled up by the window system: the layout of the real density, in logical pixels.
    QTest::newRow("120 dpi shown as 96 at 1.25")
        << 15.0f << 1.25 << QSize(273, 289) << QRect(27, 0, 218, 289) << QPoint(8, 0);
    QTest::newRow("144 dpi shown as 96 at 1.5")
        << 15.0f << 1.5 << QSize(273, 365) << QRect(0, 0, 182, 241) << QPoint(8, 272);
}

void tst_splash::windowFollowsLayout()
{
    QFETCH(float, twipsPerPixel);
    QFETCH(qreal, pixelRatio);
    TestServices t;
    t.screen.twipsPerPixel = twipsPerPixel;
    t.screen.pixelRatio = pixelRatio;
    frmSplash splash(t.services, [] {});
    splash.Form_Load();
    QTEST(splash.size(), "window");
    // Of fixed size, so that compositors which place windows themselves float and centre it.
    QCOMPARE(splash.minimumSize(), splash.size());
    QCOMPARE(splash.maximumSize(), splash.size());
    QTEST(splash.Image1->geometry(), "image");
    QTEST(splash.Label3->pos(), "emailCaption");
    // One picture pixel to one device pixel.
    QCOMPARE(splash.Image1->pixmap().devicePixelRatio(), pixelRatio);
    QVERIFY(!splash.isVisible());
}

void tst_splash::pause_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");

    QTest::newRow("fraction below a half") << 100.4 << 102.0;
    QTest::newRow("fraction above a half") << 100.6 << 103.0;
    QTest::newRow("a whole second") << 100.0 << 102.0;
    QTest::newRow("half goes to even") << 100.5 << 102.0;
    QTest::newRow("just before midnight") << 86399.4 << 86401.0;
    QTest::newRow("rounds up to midnight") << 86399.6 << 86402.0;
    QTest::newRow("last moment of the day") << 86399.99 << 86402.0;
}

void tst_splash::pause()
{
    QFETCH(double, start);
    QFETCH(double, end);
    ScriptedClock clock;
    clock.now = start;
    clock.napStep = 0.01;
    splashPause(clock);
    const double waited = clock.naps * clock.napStep;
    QVERIFY2(waited >= 1.5 - 0.02 && waited <= 2.5 + 0.02, qPrintable(QString::number(waited)));
    QCOMPARE_LE(std::abs(start + waited - end), 0.02); // ended at the mark, counted across midnight
}

void tst_splash::startUpSequence()
{
    TestServices t;
    t.services.flags.cancelRequested = true;
    bool loaded = false;
    frmSplash *shown = nullptr;
    std::unique_ptr<frmSplash> splash;
    splash = std::make_unique<frmSplash>(t.services, [&] {
        loaded = true;
        QVERIFY(splash->isVisible()); // the control window comes while the splash is still up
        QCOMPARE(t.mousePointer.current(), platform::Pointer::Hourglass);
        QVERIFY(t.clock.naps * t.clock.napStep >= 1.5 - 0.02);
        QVERIFY(!t.services.flags.cancelRequested);
        shown = splash.get();
    });
    splash->Form_Load();
    QVERIFY(loaded);
    QCOMPARE(shown, splash.get());
    QCOMPARE(t.mousePointer.current(), platform::Pointer::Default);
    QVERIFY(!splash->isVisible());
}

// A clock set back an hour a moment into the wait (summer time ending) must not hold the splash for an hour.
void tst_splash::clockSetBack()
{
    class SetBack : public ScriptedClock
    {
    public:
        void nap() override
        {
            ScriptedClock::nap();
            if (naps == 10)
                now -= 3600;
        }
    };
    SetBack clock;
    clock.now = 36000.2;
    splashPause(clock);
    QCOMPARE_LE(clock.naps * clock.napStep, 2.5 + 0.02);
}

QTEST_MAIN(tst_splash)
#include "tst_splash.moc"
