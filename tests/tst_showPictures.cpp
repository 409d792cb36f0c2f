// How the show gets its pictures: decoded on a worker, the next one ahead while the present one is on screen, the
// screen changed in one frame, pictures that failed remembered by their file, and the pointer out of the way.
#include "show/Form1.h"
#include "show/pictureOrder.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/PictureLoader.h"
#include "show/pictures/PictureSupply.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

namespace
{

using platform::Pointer;

QString picturePath(int position)
{
    return QStringLiteral("C:\\pics\\p%1.bmp").arg(position, 3, 10, QLatin1Char('0'));
}

// A BMP of one colour: stored as it is, so the screen can be compared pixel for pixel.
bool writePlain(const QString &hostPath, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(hostPath, "BMP");
}

// The positions a show of count pictures gives tick by tick when nothing is read ahead: each tick draws by the
// rule until it finds a picture it can load, at most count draws.
QList<int> positionsWithoutReadingAhead(
    int count, bool random, QList<float> values, const QSet<int> &damaged, int ticks)
{
    ScriptedRandom generator;
    generator.values = std::move(values);
    std::int32_t picIndex = -1;
    std::int16_t lastRandomIndex = -1;
    QList<int> shown;
    for (int tick = 0; tick < ticks; ++tick) {
        int found = -1;
        for (int attempt = 0; attempt < count && found < 0; ++attempt) {
            if (random)
                pictureOrder::nextAtRandom(picIndex, lastRandomIndex, count, generator);
            else
                pictureOrder::nextInList(picIndex, count);
            if (!damaged.contains(picIndex))
                found = picIndex;
        }
        shown.append(found);
    }
    return shown;
}

QColor colourAt(const QImage &frame, QPoint at)
{
    return frame.pixelColor(at);
}

} // namespace

class tst_showPictures : public QObject
{
    Q_OBJECT

private slots:
    void orderWithReadingAhead_data();
    void orderWithReadingAhead();
    void fileChangedAfterReadingAhead_data();
    void fileChangedAfterReadingAhead();
    void preparedPictureUsedAtItsSizeOnly();
    void shownInTheDisplaysColours_data();
    void shownInTheDisplaysColours();
    void readAheadSkipsKnownFailures();
    void pauseKeepsThePreparedPicture();
    void stopDuringBackgroundDecode();
    void stopWhileTheTickWaits();
    void noFrameWithoutAPicture();
    void failedPictureRemembered();
    void supplyRemembersFailures_data();
    void supplyRemembersFailures();
    void hungReadsHoldNoPicture();
    void newShowNotHeldByTheOldOnesStragglers();
    void timeLimitCountsTheDecodesWork_data();
    void timeLimitCountsTheDecodesWork();
    void pointerHidesWhenStill_data();
    void pointerHidesWhenStill();
    void hourglassShownWhenEventsRun();
};

void tst_showPictures::orderWithReadingAhead_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("random");
    QTest::addColumn<int>("seed");
    QTest::addColumn<QList<int>>("damaged");

    QTest::newRow("list, one picture") << 1 << false << 0 << QList<int>{};
    QTest::newRow("list, five pictures") << 5 << false << 0 << QList<int>{};
    QTest::newRow("list, two damaged in a row") << 6 << false << 0 << QList<int>{2, 3};
    QTest::newRow("list, the last damaged") << 4 << false << 0 << QList<int>{3};
    QTest::newRow("random, one picture") << 1 << true << 7 << QList<int>{};
    QTest::newRow("random, two pictures") << 2 << true << 11 << QList<int>{};
    QTest::newRow("random, three pictures, seed 1") << 3 << true << 1 << QList<int>{};
    QTest::newRow("random, three pictures, seed 2") << 3 << true << 2 << QList<int>{};
    QTest::newRow("random, nine pictures") << 9 << true << 42 << QList<int>{};
    QTest::newRow("random, nine pictures, three damaged") << 9 << true << 1234 << QList<int>{0, 4, 8};
    QTest::newRow("random, two pictures, one damaged") << 2 << true << 5 << QList<int>{1};
}

void tst_showPictures::orderWithReadingAhead()
{
    QFETCH(int, count);
    QFETCH(bool, random);
    QFETCH(int, seed);
    QFETCH(QList<int>, damaged);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    for (int position = 0; position < count; ++position) {
        const QString host = f.t.host(picturePath(position));
        if (damaged.contains(position))
            QVERIFY(makeUnloadable(QStringLiteral("text"), host));
        else
            QVERIFY(writePlain(host, QSize(8 + position, 8), Qt::green));
    }
    std::mt19937 engine{std::uint32_t(seed)};
    std::uniform_real_distribution<float> draw(0.0f, 1.0f);
    QList<float> values;
    for (int i = 0; i < 400; ++i)
        values.append(std::min(draw(engine), 0.999f));
    f.t.random.values = values;

    constexpr int ticks = 24;
    const QSet<int> damagedSet(damaged.cbegin(), damaged.cend());
    const QList<int> expected = positionsWithoutReadingAhead(count, random, values, damagedSet, ticks);
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), longDelay, random);
    QVERIFY(show);
    QList<int> shown;
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick > 0)
            show->Timer1_Timer();
        // The next picture is read ahead once this one is painted, and decoded while it stands.
        QTRY_VERIFY(!show->isReadAheadDue() && (show->isPreparedAhead() || show->preparedPath().isEmpty()));
        shown.append(!show->Image1->isShown() ? -1 : show->picIndex);
        if (show->Image1->isShown())
            QCOMPARE(show->imageOnScreen().width(), 8 + show->picIndex); // the picture shown is the one named
    }
    QCOMPARE(shown, expected);
}

void tst_showPictures::fileChangedAfterReadingAhead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");

    QTest::newRow("replaced by another file") << QStringLiteral("replaced") << 2 << QSize(90, 40);
    QTest::newRow("rewritten in place, other size") << QStringLiteral("longer") << 2 << QSize(120, 60);
    QTest::newRow("rewritten in place, same size, later time") << QStringLiteral("same size") << 2 << QSize(60, 30);
    QTest::newRow("rewritten in place, same size, old time put back")
        << QStringLiteral("old time") << 2 << QSize(60, 30);
    QTest::newRow("damaged") << QStringLiteral("damaged") << 3 << QSize(30, 30);
    QTest::newRow("deleted") << QStringLiteral("deleted") << 3 << QSize(30, 30);
    QTest::newRow("unchanged") << QStringLiteral("none") << 2 << QSize(60, 30);
}

void tst_showPictures::fileChangedAfterReadingAhead()
{
    QFETCH(QString, change);
    QFETCH(int, number);
    QFETCH(QSize, size);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    const QString a = f.t.host(QStringLiteral("C:\\pics\\a.bmp"));
    const QString b = f.t.host(QStringLiteral("C:\\pics\\b.bmp"));
    QVERIFY(writePlain(a, QSize(20, 20), Qt::red));
    QVERIFY(writePlain(b, QSize(60, 30), Qt::blue));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\c.bmp")), QSize(30, 30), Qt::yellow));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTRY_COMPARE(show->preparedPath(), QFile::encodeName(b)); // once the first picture is painted
    QTRY_VERIFY(show->isPreparedAhead()); // decoded as the file was

    const QColor now = change == u"none" ? QColor(Qt::blue) : QColor(Qt::green);
    if (change == u"replaced") {
        QVERIFY(writePlain(b + QStringLiteral(".new"), size, now));
        QVERIFY(
            ::rename(QFile::encodeName(b + QStringLiteral(".new")).constData(), QFile::encodeName(b).constData()) == 0);
    } else if (change == u"longer") {
        QVERIFY(writePlain(b, size, now));
    } else if (change == u"same size" || change == u"old time") {
        QFile file(b);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        file.close();
        QVERIFY(writePlain(b, size, now));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // As touch -r and some sync tools do: only the change time tells.
        QVERIFY(file.setFileTime(
            change == u"old time" ? modified : modified.addSecs(1), QFileDevice::FileModificationTime));
    } else if (change != u"none") {
        QVERIFY(makeUnloadable(change == u"damaged" ? QStringLiteral("text") : change, b));
    }

    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), u'#' + QString::number(number));
    QCOMPARE(show->imageOnScreen().size(), size);
    const QColor expected = number == 3 ? QColor(Qt::yellow) : now;
    QCOMPARE(show->imageOnScreen().pixelColor(0, 0), expected);
    QCOMPARE(show->grab().toImage().pixelColor(400, 400), expected);
}

// Where the session publishes the display's colour profile, an untagged (sRGB) picture reaches the screen in the
// display's own values: on a display of linear light, sRGB's 128 is 55.
void tst_showPictures::shownInTheDisplaysColours_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("profiled");
    QTest::addColumn<int>("shown");

    QTest::newRow("BMP, no display profile") << QStringLiteral("BMP") << false << 128;
    QTest::newRow("BMP, a linear display") << QStringLiteral("BMP") << true << 55;
    QTest::newRow("JPEG, a linear display") << QStringLiteral("JPG") << true << 55;
}

void tst_showPictures::shownInTheDisplaysColours()
{
    QFETCH(QString, format);
    QFETCH(bool, profiled);
    QFETCH(int, shown);
    ShowFixture f;
    if (profiled)
        f.t.screen.displayProfile = QColorSpace(QColorSpace::SRgbLinear).iccProfile();
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    const QString path = f.t.host(QStringLiteral("C:\\pics\\grey.") + format.toLower());
    QImage grey(QSize(40, 30), QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QVERIFY(grey.save(path, qPrintable(format), 100));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(show);
    QTRY_VERIFY(!show->imageOnScreen().isNull());
    const QColor pixel = show->imageOnScreen().pixelColor(20, 15);
    QVERIFY2(std::abs(pixel.red() - shown) <= 1 && std::abs(pixel.green() - shown) <= 1
            && std::abs(pixel.blue() - shown) <= 1,
        qPrintable(pixel.name()));
}

// A picture read ahead for one screen size is decoded again when the screen has another by its tick.
void tst_showPictures::preparedPictureUsedAtItsSizeOnly()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\a.bmp")), QSize(20, 20), Qt::red));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\b.bmp")), QSize(1600, 400), Qt::blue));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTRY_VERIFY(show->isPreparedAhead()); // at 800 x 200, for the 800-pixel screen
    f.t.screen.area = QRect(0, 0, 400, 400);
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QCOMPARE(show->imageOnScreen().size(), QSize(400, 100));
}

// The read-ahead passes over a picture that failed before and is unchanged, to the one the tick will show.
void tst_showPictures::readAheadSkipsKnownFailures()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\a.bmp")), QSize(20, 20), Qt::red));
    const QString b = f.t.host(QStringLiteral("C:\\pics\\b.bmp"));
    QVERIFY(makeUnloadable(QStringLiteral("text"), b));
    const QString c = f.t.host(QStringLiteral("C:\\pics\\c.bmp"));
    QVERIFY(writePlain(c, QSize(30, 30), Qt::yellow));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#3")); // b failed
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
    QTRY_COMPARE(show->preparedPath(), QFile::encodeName(c));
    QTRY_VERIFY(show->isPreparedAhead());
    QCOMPARE(show->preparedPath(), QFile::encodeName(c));
}

void tst_showPictures::pauseKeepsThePreparedPicture()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\a.bmp")), QSize(20, 20), Qt::red));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\b.bmp")), QSize(40, 20), Qt::blue));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTRY_VERIFY(show->isPreparedAhead());
    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(!show->Timer1->isActive());
    QCoreApplication::processEvents();
    QVERIFY(show->isPreparedAhead());
    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(show->isPreparedAhead());

    // A stop lets it go.
    QTest::keyClick(show, Qt::Key_Escape);
    QVERIFY(show->isUnloaded());
    QVERIFY(!show->isPreparedAhead());
    QVERIFY(show->preparedPath().isEmpty());
    QVERIFY(show->imageOnScreen().isNull());
}

void tst_showPictures::stopDuringBackgroundDecode()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(40, 40)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(6000, 4000))); // long enough to stop during
    const QPointer<Form1> show = f.launch(QStringLiteral("C:\\pics"));
    QTRY_VERIFY(!show->preparedPath().isEmpty());
    QTest::keyClick(show, Qt::Key_Escape);
    QVERIFY(show->isUnloaded());
    QVERIFY(show->preparedPath().isEmpty());
    QVERIFY(f.w.isVisible());

    // The window goes at once; the decode it gave up on ends on its own and leaves nothing behind.
    show->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!show);
    QTRY_COMPARE(pictures::PictureLoader::stragglers(), 0);
}

void tst_showPictures::stopWhileTheTickWaits()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(40, 40)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(40, 40)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTRY_VERIFY(show->isPreparedAhead());
    // Changed since it was read ahead: the tick decodes it afresh, and waits for it.
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(6000, 4000)));

    bool waited = false;
    const OnceWhen inLoad(
        [&] {
            return f.t.mousePointer.current() == Pointer::Hourglass && !show->Image1->isShown();
        },
        [&] {
            waited = !show->preparedPath().isEmpty();
            QTest::keyClick(show, Qt::Key_Escape);
        });
    show->Timer1_Timer();
    QVERIFY(inLoad.done);
    QVERIFY(waited);
    QVERIFY(show->isUnloaded());
    QVERIFY(!show->Timer1->isActive());
    QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    QVERIFY(show->Image1->shownImage().isNull()); // nothing loaded
    QVERIFY(show->preparedPath().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!show->Timer1->isActive());
    QTRY_COMPARE(pictures::PictureLoader::stragglers(), 0);
}

void tst_showPictures::noFrameWithoutAPicture()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    const QString b = f.t.host(QStringLiteral("C:\\pics\\b.bmp"));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\a.bmp")), QSize(300, 300), Qt::red));
    QVERIFY(writePlain(b, QSize(200, 100), Qt::blue));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTRY_VERIFY(show->isPreparedAhead());
    // A new file, so that the tick decodes it and runs the event loop many times meanwhile.
    QVERIFY(writePlain(b, QSize(3000, 1500), Qt::blue));

    // Every pass of the event loop could paint a frame: grab each one.
    QList<QImage> frames;
    QTimer everyPass;
    connect(&everyPass, &QTimer::timeout, show, [&] {
        frames.append(show->grab().toImage());
    });
    everyPass.start(0);
    show->Timer1_Timer();
    everyPass.stop();
    frames.append(show->grab().toImage());

    QCOMPARE_GT(frames.size(), 2);
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    bool sawOld = false;
    bool sawNew = false;
    for (const QImage &frame : std::as_const(frames)) {
        // The old picture (300 x 300 in the middle) or the new one (800 x 400 in the middle), whole: never black.
        const QColor middle = colourAt(frame, QPoint(400, 400));
        QVERIFY2(middle == red || middle == blue, qPrintable(middle.name()));
        if (middle == red) {
            QVERIFY(!sawNew); // never back to the old one
            QCOMPARE(colourAt(frame, QPoint(251, 251)), red);
            QCOMPARE(colourAt(frame, QPoint(548, 548)), red);
            sawOld = true;
        } else {
            QCOMPARE(colourAt(frame, QPoint(1, 201)), blue);
            QCOMPARE(colourAt(frame, QPoint(798, 598)), blue);
            sawNew = true;
        }
    }
    QVERIFY(sawOld);
    QCOMPARE(colourAt(frames.last(), QPoint(400, 400)), blue);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
}

void tst_showPictures::failedPictureRemembered()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    const QString b = f.t.host(QStringLiteral("C:\\pics\\b.bmp"));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\a.bmp")), QSize(20, 20), Qt::red));
    QVERIFY(writePlain(b, QSize(40, 20), Qt::blue));
    QVERIFY(writePlain(f.t.host(QStringLiteral("C:\\pics\\c.bmp")), QSize(30, 30), Qt::yellow));
    // b.bmp with its first byte spoilt: no picture, though every other byte is the picture's.
    QFile file(b);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    QVERIFY(file.write("X", 1) == 1);
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#3")); // b.bmp could not be loaded
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));

    // Unchanged: to the show it is the file that failed, not tried again.
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#3"));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));

    // Mended in place with its size, inode and modification time kept: its change time moved on, so it is tried
    // again, and shown.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write("B", 1) == 1);
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QCOMPARE(show->imageOnScreen().pixelColor(0, 0), QColor(Qt::blue));
}

void tst_showPictures::supplyRemembersFailures_data()
{
    QTest::addColumn<QString>("kind");

    QTest::addColumn<bool>("remembered");

    QTest::newRow("not a picture") << QStringLiteral("text") << true;
    QTest::newRow("header refused") << QStringLiteral("huge claim") << true;
    // No verdict on its bytes: tried again at its next turn.
    QTest::newRow("missing") << QStringLiteral("deleted") << false;
    QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
}

void tst_showPictures::supplyRemembersFailures()
{
    QFETCH(QString, kind);
    QFETCH(bool, remembered);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(writePicture(path, QSize(10, 10)));
    QVERIFY(makeUnloadable(kind, path));
    int decodes = 0;
    pictures::PictureSupply supply(
        pictures::decodeTimeLimit, [&decodes](const QByteArray &hostPath, const auto &targetFor) {
            ++decodes; // the worker runs one decode at a time here, and the test reads the count only once it ended
            return pictures::decodePicture(hostPath, targetFor);
        });
    const QByteArray host = QFile::encodeName(path);
    const pictures::TargetSize natural = [](QSize size) {
        return size;
    };

    QVERIFY(!supply.knownToFail(host));
    const std::optional<pictures::DecodedPicture> first = supply.obtain(host, natural, {});
    QVERIFY(first);
    QVERIFY(!first->ok());
    QCOMPARE(decodes, 1);
    QCOMPARE(supply.knownToFail(host), remembered);
    QCOMPARE(supply.knownToFail(host), remembered); // asking again costs a stat, not a decode
    QCOMPARE(decodes, 1);

    // Made a picture: forgotten at the next check, and decoded.
    QFile::remove(path); // a FIFO would take the write
    QVERIFY(writePicture(path, QSize(12, 10)));
    QVERIFY(!supply.knownToFail(host));
    const std::optional<pictures::DecodedPicture> mended = supply.obtain(host, natural, {});
    QVERIFY(mended && mended->ok());
    QCOMPARE(mended->image.size(), QSize(12, 10));
    QCOMPARE(decodes, 2);
    QVERIFY(!supply.knownToFail(host));
}

namespace
{

// A decoder that holds every path holding "hung" before it reads the file's header, and every one holding "slow"
// once it has (holding a picture), until released.
struct HeldDecoder {
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> held = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> sized = std::make_shared<std::atomic<int>>(0);

    ~HeldDecoder()
    {
        *released = true;
    }
    [[nodiscard]] pictures::PictureLoader::Decoder decoder() const
    {
        return [released = released, held = held](const QByteArray &hostPath, const pictures::TargetSize &targetFor) {
            if (hostPath.contains("slow"))
                (void)targetFor(QSize(10, 10));
            if (hostPath.contains("hung") || hostPath.contains("slow")) {
                ++*held;
                while (!released->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return pictures::decodePicture(hostPath, targetFor);
        };
    }
    /// The natural size, counting the decodes that asked for it.
    [[nodiscard]] pictures::TargetSize natural() const
    {
        return [sized = sized](QSize size) {
            ++*sized;
            return size;
        };
    }
};

} // namespace

// Reads that never return (a mount that stopped answering) are given up on and take a thread each, but no picture:
// more of them than given-up decodes may hold pictures keep no picture off the screen, and once they return they
// decode nothing.
void tst_showPictures::hungReadsHoldNoPicture()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.jpg"));
    QVERIFY(writePicture(good, QSize(10, 10)));
    HeldDecoder held;
    pictures::PictureSupply supply(std::chrono::milliseconds(50), held.decoder());
    const int hung = pictures::PictureLoader::mostStragglersOfAll + 2;
    for (int i = 0; i < hung; ++i) {
        const QString path = dir.filePath(QStringLiteral("hung%1.jpg").arg(i));
        QVERIFY(writePicture(path, QSize(10, 10)));
        const std::optional<pictures::DecodedPicture> picture =
            supply.obtain(QFile::encodeName(path), held.natural(), {});
        QVERIFY(picture && !picture->ok()); // given up on for its time
    }
    QCOMPARE(pictures::PictureLoader::stragglers(), hung);

    const std::optional<pictures::DecodedPicture> picture = supply.obtain(QFile::encodeName(good), held.natural(), {});
    QVERIFY(picture && picture->ok());
    QCOMPARE(*held.sized, 1);
    *held.released = true;
    QTRY_COMPARE(pictures::PictureLoader::stragglers(), 0);
    QCOMPARE(*held.sized, 1); // the reads given up on decoded nothing
}

// The given-up decodes an old show left, up to its allowance, never hold up a new show's pictures.
void tst_showPictures::newShowNotHeldByTheOldOnesStragglers()
{
    QTemporaryDir dir;
    const QByteArray good = QFile::encodeName(dir.filePath(QStringLiteral("good.jpg")));
    QVERIFY(writePicture(QFile::decodeName(good), QSize(10, 10)));
    HeldDecoder held;
    pictures::PictureSupply old(std::chrono::milliseconds(50), held.decoder());
    for (int i = 0; i < pictures::PictureLoader::mostStragglers; ++i) {
        const QString path = dir.filePath(QStringLiteral("slow%1.jpg").arg(i));
        QVERIFY(writePicture(path, QSize(10, 10)));
        old.prepare(QFile::encodeName(path), held.natural());
        QTRY_COMPARE(held.held->load(), i + 1);
    }
    old.discard(); // stopped: what it was reading ahead goes on unseen
    QCOMPARE(pictures::PictureLoader::stragglers(), pictures::PictureLoader::mostStragglers);
    const std::optional<pictures::DecodedPicture> refused = old.obtain(good, held.natural(), {});
    QVERIFY(refused && !refused->ok()); // its own allowance is used up
    QVERIFY(!old.knownToFail(good));

    pictures::PictureSupply next(std::chrono::milliseconds(50), held.decoder());
    const std::optional<pictures::DecodedPicture> first = next.obtain(good, held.natural(), {});
    QVERIFY(first && first->ok());
    *held.released = true;
    QTRY_COMPARE(pictures::PictureLoader::stragglers(), 0);
}

void tst_showPictures::timeLimitCountsTheDecodesWork_data()
{
    QTest::addColumn<bool>("working");
    QTest::newRow("working past the limit, as a hostile picture's decode") << true;
    QTest::newRow("waiting past the limit, for the full-size lock or while stopped") << false;
}

// The limit counts the decode's own work: one that works past it is given up on, one that only waits delivers.
void tst_showPictures::timeLimitCountsTheDecodesWork()
{
    QFETCH(bool, working);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(writePicture(path, QSize(10, 10)));
    std::atomic<bool> release{false};
    pictures::PictureSupply supply(
        std::chrono::milliseconds(100), [&release, working](const QByteArray &hostPath, const auto &targetFor) {
            (void)targetFor(QSize(10, 10)); // past its header, as a decode waiting for the full-size lock is
            if (!working)
                std::this_thread::sleep_for(std::chrono::milliseconds(200)); // no processor time
            while (working && !release.load())
                std::this_thread::yield();
            return pictures::decodePicture(hostPath, targetFor);
        });
    const QByteArray host = QFile::encodeName(path);
    const std::optional<pictures::DecodedPicture> picture = supply.obtain(host,
        [](QSize size) {
            return size;
        },
        {});
    QVERIFY(picture);
    QCOMPARE(picture->ok(), !working);
    // Given up on for its time, it is no known bad file: its next turn tries it again.
    QVERIFY(!supply.knownToFail(host));
    release = true;
    QTRY_COMPARE(pictures::PictureLoader::stragglers(), 0);
}

void tst_showPictures::pointerHidesWhenStill_data()
{
    QTest::addColumn<bool>("paused");

    QTest::newRow("running") << false;
    QTest::newRow("paused") << true;
}

void tst_showPictures::pointerHidesWhenStill()
{
    QFETCH(bool, paused);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(40, 40)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(40, 40)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    if (paused)
        QTest::keyClick(show, Qt::Key_Space);
    QCOMPARE(show->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE_WITH_TIMEOUT(show->cursor().shape(), Qt::BlankCursor, 5 * Form1::pointerIdleMilliseconds);
    QCOMPARE(show->Timer1->isActive(), !paused);

    // A motion brings it back, over the background or over the picture alike.
    QTest::mouseMove(show->windowHandle(), QPoint(30, 500));
    QCOMPARE(show->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE_WITH_TIMEOUT(show->cursor().shape(), Qt::BlankCursor, 5 * Form1::pointerIdleMilliseconds);
    QTest::mouseMove(show->windowHandle(), show->Image1->geometry().center());
    QCOMPARE(show->cursor().shape(), Qt::ArrowCursor);

    // With the pointer hidden, the hourglass of a load still shows over it.
    QTRY_COMPARE_WITH_TIMEOUT(show->cursor().shape(), Qt::BlankCursor, 5 * Form1::pointerIdleMilliseconds);
    bool hourglassShown = false;
    const OnceWhen inLoad(
        [&] {
            return f.t.mousePointer.current() == Pointer::Hourglass;
        },
        [&] {
            const QCursor *over = QGuiApplication::overrideCursor();
            hourglassShown = over && over->shape() == Qt::WaitCursor;
        });
    show->Timer1_Timer();
    QVERIFY(inLoad.done);
    QVERIFY(hourglassShown);

    // A stop gives the pointer back.
    QTest::keyClick(show, Qt::Key_Escape);
    QCOMPARE(show->cursor().shape(), Qt::ArrowCursor);
}

// The window system hears of the pointer when the event loop next runs: a tick whose picture was decoded ahead
// sets the hourglass and sets it back in between, and the screen never changes for it.
void tst_showPictures::hourglassShownWhenEventsRun()
{
    const auto shape = [] {
        const QCursor *over = QGuiApplication::overrideCursor();
        return over ? std::optional<Qt::CursorShape>(over->shape()) : std::nullopt;
    };
    platform::MousePointer pointer;
    pointer.set(Pointer::Hourglass);
    QCOMPARE(shape(), std::nullopt);
    pointer.set(Pointer::Default);
    QCoreApplication::processEvents();
    QCOMPARE(shape(), std::nullopt);

    pointer.set(Pointer::Hourglass);
    QCoreApplication::processEvents();
    QCOMPARE(shape(), Qt::WaitCursor);
    pointer.set(Pointer::Default);
    pointer.set(Pointer::Hourglass);
    QCoreApplication::processEvents();
    QCOMPARE(shape(), Qt::WaitCursor);
    pointer.set(Pointer::Default);
    QCoreApplication::processEvents();
    QCOMPARE(shape(), std::nullopt);
}

QTEST_MAIN(tst_showPictures)
#include "tst_showPictures.moc"
