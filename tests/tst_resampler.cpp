// The resampler on its own: fine detail keeps its light, flat colour stays flat at every ratio, hard edges ring no
// more than the filter's own lobes, sizes from one pixel to extreme shapes, and strips of columns on worker threads
// give the very image one thread gives.
#include "show/pictures/RowShrinker.h"
#include "support/linearShrink.h"

#include <QTest>

#include <cmath>
#include <functional>

namespace
{

using Pixel = std::function<QRgb(int x, int y)>;

// Feeds source rows of the given pixels, as blue, green, red, to a resampler with the given bands.
QImage resampled(QSize source, QSize target, const Pixel &pixel, int bands = 0)
{
    pictures::RowShrinker shrinker(source, target, bands);
    QByteArray row(qsizetype(3) * source.width(), '\0');
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb c = pixel(x, y);
            const qsizetype at = qsizetype(3) * x;
            row[at] = char(qBlue(c));
            row[at + 1] = char(qGreen(c));
            row[at + 2] = char(qRed(c));
        }
        shrinker.addRow(reinterpret_cast<const uchar *>(row.constData()));
    }
    return shrinker.takeImage();
}

QImage imageOf(QSize size, const Pixel &pixel)
{
    QImage image(size, pictures::shownFormat);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, pixel(x, y));
    return image;
}

double meanGreen(const QImage &image)
{
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            total += qGreen(image.pixel(x, y));
    return total / (double(image.width()) * image.height());
}

double linear(int level)
{
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Noise over smooth light: detail at every frequency, different in each channel.
Pixel grainy(quint32 seed)
{
    return [seed](int x, int y) {
        quint32 hash = seed ^ (quint32(x) * 2654435761u) ^ (quint32(y) * 2246822519u);
        hash = (hash ^ (hash >> 15)) * 2246822519u;
        const int grain = int((hash ^ (hash >> 13)) % 81) - 40;
        return qRgb(qBound(0, x % 256 + grain, 255), qBound(0, y % 256 - grain, 255), qBound(0, 128 + grain * 3, 255));
    };
}

} // namespace

class tst_resampler : public QObject
{
    Q_OBJECT

private slots:
    // Black and white lines of one pixel shrunk 4x have half the light of white: 188, not the 128 of an average of
    // levels.
    void fineDetailKeepsItsLight_data()
    {
        QTest::addColumn<Pixel>("pattern");
        QTest::addColumn<int>("bands");
        const auto white = [](bool on) {
            return on ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        };
        QTest::newRow("upright lines") << Pixel([white](int x, int) {
            return white(x % 2);
        }) << 1;
        QTest::newRow("level lines") << Pixel([white](int, int y) {
            return white(y % 2);
        }) << 1;
        QTest::newRow("a checkerboard, on worker threads") << Pixel([white](int x, int y) {
            return white((x + y) % 2);
        }) << 5;
    }

    void fineDetailKeepsItsLight()
    {
        QFETCH(Pixel, pattern);
        QFETCH(int, bands);
        const QImage image = resampled(QSize(1600, 1200), QSize(400, 300), pattern, bands);
        QCOMPARE(image.size(), QSize(400, 300));
        const double mean = meanGreen(image);
        qInfo("mean level %.2f", mean);
        QVERIFY(mean >= 186 && mean <= 190);
    }

    // Whatever the ratio or shape, a flat colour comes out exactly that colour everywhere (black and white too:
    // no sum overflows or wraps), at the target's size.
    void flatStaysFlat_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("bands");
        QTest::newRow("the same size") << QSize(40, 30) << QSize(40, 30) << 0;
        QTest::newRow("by two") << QSize(64, 48) << QSize(32, 24) << 0;
        QTest::newRow("by four") << QSize(64, 48) << QSize(16, 12) << 0;
        QTest::newRow("by 2.78") << QSize(1000, 750) << QSize(360, 270) << 0;
        QTest::newRow("by 1.01") << QSize(303, 202) << QSize(300, 200) << 0;
        QTest::newRow("by 0.36 across, 0.5 down") << QSize(250, 200) << QSize(90, 100) << 0;
        QTest::newRow("one row") << QSize(999, 1) << QSize(77, 1) << 0;
        QTest::newRow("one column") << QSize(1, 999) << QSize(1, 77) << 0;
        QTest::newRow("one pixel for a row") << QSize(5000, 1) << QSize(1, 1) << 0;
        QTest::newRow("one pixel for all") << QSize(300, 200) << QSize(1, 1) << 0;
        QTest::newRow("a long strip") << QSize(65535, 3) << QSize(1920, 1) << 0;
        QTest::newRow("a tall strip") << QSize(2, 20000) << QSize(1, 1080) << 0;
        QTest::newRow("on worker threads") << QSize(3000, 2000) << QSize(1620, 1080) << 0;
        QTest::newRow("more bands than is sensible") << QSize(500, 300) << QSize(100, 60) << 64;
    }

    void flatStaysFlat()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, bands);
        for (const QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(254, 128, 17)}) {
            const QImage image = resampled(
                source,
                target,
                [colour](int, int) {
                    return colour;
                },
                bands);
            QCOMPARE(image.size(), target);
            QCOMPARE(image, imageOf(target, [colour](int, int) {
                return colour;
            }));
        }
    }

    // Every level of 0 to 255 survives the trip into linear light and back.
    void everyLevelKept()
    {
        const auto ramp = [](int x, int) {
            return qRgb(x / 3, x / 3, x / 3);
        };
        const QImage image = resampled(QSize(768, 9), QSize(768, 3), ramp);
        QCOMPARE(image, imageOf(QSize(768, 3), ramp));
    }

    // A hard edge between two flat fields: past the kernel's reach each field is exactly its own colour; next to
    // the edge the lobes overshoot by at most 3 % of the step in light (the cubic's step response overshoots by
    // 1.7 %, a little more where its taps fall between pixels).
    void edgesRingLittle_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("edge"); ///< the first source column of the light field
        QTest::newRow("by two") << QSize(200, 20) << QSize(100, 10) << 101;
        QTest::newRow("by 2.78") << QSize(278, 20) << QSize(100, 7) << 139;
        QTest::newRow("by 1.3") << QSize(130, 13) << QSize(100, 10) << 64;
        QTest::newRow("by 7.5") << QSize(750, 75) << QSize(100, 10) << 371;
    }

    void edgesRingLittle()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, edge);
        constexpr int dark = 64, light = 192;
        const QImage image = resampled(source, target, [edge](int x, int) {
            return x < edge ? qRgb(dark, dark, dark) : qRgb(light, light, light);
        });
        const double scale = double(source.width()) / target.width();
        const double step = linear(light) - linear(dark);
        double overshoot = 0;
        for (int x = 0; x < target.width(); ++x) {
            const double centre = (x + 0.5) * scale - 0.5;
            const int level = qGreen(image.pixel(x, target.height() / 2));
            if (centre + 2 * scale < edge - 1)
                QCOMPARE(level, dark);
            else if (centre - 2 * scale > edge)
                QCOMPARE(level, light);
            overshoot = qMax(overshoot, qMax(linear(dark) - linear(level), linear(level) - linear(light)) / step);
        }
        qInfo("overshoot %.1f %% of the step", 100 * overshoot);
        QVERIFY(overshoot <= 0.03);
    }

    // The filter row by row, with or without worker threads, gives what the filter's formula gives worked out over
    // the whole picture at once.
    void sameAsTheFormula_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("bands");
        QTest::newRow("by 2.5") << QSize(250, 150) << QSize(100, 60) << 1;
        QTest::newRow("by 2.5, three bands") << QSize(250, 150) << QSize(100, 60) << 3;
        QTest::newRow("by 3.7 across, 1.3 down") << QSize(370, 130) << QSize(100, 100) << 2;
        QTest::newRow("one row") << QSize(333, 1) << QSize(50, 1) << 1;
        QTest::newRow("one column") << QSize(1, 333) << QSize(1, 50) << 1;
        QTest::newRow("one pixel") << QSize(40, 30) << QSize(1, 1) << 1;
    }

    void sameAsTheFormula()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, bands);
        const Pixel pixel = grainy(7);
        const QImage image = resampled(source, target, pixel, bands);
        const QImage expected = linearShrink(imageOf(source, pixel), target);
        QCOMPARE(image.size(), target);
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
                const int difference =
                    qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
                if (difference > 1)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3 off").arg(x).arg(y).arg(difference)));
            }
        }
    }

    // Strips of columns on worker threads make the very image one thread makes, whatever their number.
    void bandsMakeOneImage_data()
    {
        QTest::addColumn<int>("bands");
        QTest::newRow("two") << 2;
        QTest::newRow("seven") << 7;
        QTest::newRow("chosen by size") << 0;
    }

    void bandsMakeOneImage()
    {
        QFETCH(int, bands);
        const QSize source(2400, 1700), target(1000, 708);
        const QImage one = resampled(source, target, grainy(3), 1);
        QCOMPARE(resampled(source, target, grainy(3), bands), one);
    }

    // Rows missing make no image; on worker threads too, and the resampler given up before its end waits for
    // them.
    void rowsMissing_data()
    {
        QTest::addColumn<int>("bands");
        QTest::newRow("one thread") << 1;
        QTest::newRow("worker threads") << 4;
    }

    void rowsMissing()
    {
        QFETCH(int, bands);
        const QSize source(1000, 600);
        const QByteArray row(qsizetype(3) * source.width(), '\x7f');
        {
            pictures::RowShrinker shrinker(source, QSize(300, 180), bands);
            for (int i = 0; i < 599; ++i)
                shrinker.addRow(reinterpret_cast<const uchar *>(row.constData()));
            QVERIFY(shrinker.takeImage().isNull());
        }
        pictures::RowShrinker abandoned(source, QSize(300, 180), bands);
        for (int i = 0; i < 100; ++i)
            abandoned.addRow(reinterpret_cast<const uchar *>(row.constData()));
    }
};

QTEST_MAIN(tst_resampler)
#include "tst_resampler.moc"
