#include "catalogue/Form2.h"
#include "control/FolderList.h"
#include "control/checkValue.h"
#include "control/frmMain.h"
#include "platform/PictureBox.h"
#include "platform/RuntimeError.h"
#include "show/Form1.h"
#include "show/modPictures.h"
#include "show/pictureOrder.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sys/stat.h>

namespace
{

using platform::ErrorNumber;
using platform::Pointer;

const QString pauseText = QStringLiteral("click to pause, double click to stop");
const QString resumeText = QStringLiteral("click to resume, double click to stop");
const QColor white(255, 255, 255);
const QColor red(255, 0, 0);
const QColor orange(200, 120, 40); // writePicture's colour; its top-left quarter is white

// A delay no test outlives, so that the show's own timer never ticks in the middle of a test.
const QString longDelay = QStringLiteral("9999");

double twipsOf(int himetric)
{
    return himetric / modPictures::himetricPerTwip;
}

bool near(const QColor &actual, const QColor &expected, int tolerance = 30)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

QColor pixelAt(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// An uncompressed 24-bit BMP; a negative height stores the rows top first. Rows given top first.
QByteArray bmpFile(int width, int height, const QList<QColor> &rowsTopFirst)
{
    const int rows = std::abs(height);
    const int stride = (width * 3 + 3) / 4 * 4;
    QByteArray data;
    for (int r = 0; r < rowsTopFirst.size(); ++r) {
        const QColor colour = rowsTopFirst[height < 0 ? r : rows - 1 - r];
        QByteArray row;
        for (int x = 0; x < width; ++x)
            row.append(char(colour.blue())).append(char(colour.green())).append(char(colour.red()));
        row.append(QByteArray(stride - row.size(), '\0'));
        data.append(row);
    }
    QByteArray out("BM");
    putLe(out, quint32(54 + data.size()), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, quint32(width), 4);
    putLe(out, quint32(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, quint32(data.size()), 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    return out + data;
}

QByteArray jpegBytes(QSize size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    if (!writePicture(path, size))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small JPEG whose frame header claims another size; the data after it is the small picture's.
QByteArray jpegClaiming(QSize claimed)
{
    QByteArray bytes = jpegBytes(QSize(16, 16));
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    bytes[frame + 5] = char(claimed.height() >> 8);
    bytes[frame + 6] = char(claimed.height() & 0xFF);
    bytes[frame + 7] = char(claimed.width() >> 8);
    bytes[frame + 8] = char(claimed.width() & 0xFF);
    return bytes;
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
    QByteArray bytes = jpegBytes(stored);
    return bytes.left(2) + app1 + bytes.mid(2);
}

bool writeBytes(const QString &hostPath, const QByteArray &bytes)
{
    QFile file(hostPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeFifo(const QString &hostPath)
{
    QFile::remove(hostPath);
    return ::mkfifo(QFile::encodeName(hostPath).constData(), 0600) == 0;
}

// Files that a show may meet in place of a picture. Returns whether the file was made.
bool makeUnloadable(const QString &kind, const QString &hostPath)
{
    if (kind == u"text")
        return writeBytes(hostPath, "This is a letter, not a picture.\n");
    if (kind == u"empty")
        return writeBytes(hostPath, {});
    if (kind == u"fifo")
        return makeFifo(hostPath);
    if (kind == u"deleted")
        return QFile::remove(hostPath);
    if (kind == u"png inside")
        return QFile::remove(hostPath) && QImage(8, 8, QImage::Format_RGB32).save(hostPath, "png");
    if (kind == u"huge claim")
        return writeBytes(hostPath, jpegClaiming(QSize(30000, 30000)));
    return false;
}

/// A control window over the test services, with every display option on and the show in list order.
class ShowFixture
{
public:
    ShowFixture()
    {
        w.Form_Load();
        setCheckValue(w.chkSubDirs, 0);
        setCheckValue(w.chkShowFile, 1);
        setCheckValue(w.chkShowNum, 1);
        setCheckValue(w.chkShowHelp, 1);
        setCheckValue(w.chkRandom, 0);
    }

    bool addPicture(const QString &programPath, QSize size, const QColor &colour = orange) const
    {
        return writePicture(t.host(programPath), size, colour);
    }

    Form1 *launch(const QString &folder, const QString &delay = longDelay, bool random = false)
    {
        w.Dir1->setPath(folder);
        w.Text1->setText(delay);
        setCheckValue(w.chkRandom, random ? 1 : 0);
        w.cmdBegin_Click();
        return w.showWindow();
    }

    TestServices t;
    frmMain w{t.services};
};

/// Runs action once, at the first pass of the event loop where condition holds: inside one of a tick's yields.
class OnceWhen : public QObject
{
public:
    OnceWhen(std::function<bool()> condition, std::function<void()> action)
    {
        connect(&timer, &QTimer::timeout, this, [this, condition = std::move(condition), action = std::move(action)] {
            if (done || !condition())
                return;
            done = true;
            timer.stop();
            action();
        });
        timer.start(0);
    }

    bool done = false;

private:
    QTimer timer;
};

// The three yields of a tick, told apart by what the tick has done by then.
enum class TickYield {
    BeforeLoad,
    InLoad,
    AfterLoad,
};

bool isAt(TickYield yield, const Form1 *show, const platform::MousePointer &pointer)
{
    switch (yield) {
    case TickYield::BeforeLoad:
        return !show->Timer1->isActive() && pointer.current() == Pointer::Default;
    case TickYield::InLoad:
        return pointer.current() == Pointer::Hourglass;
    case TickYield::AfterLoad:
        return show->Timer1->isActive();
    }
    return false;
}

// A place on the 800 x 800 screen clear of the labels and of a centred picture up to 600 pixels wide.
const QPoint backgroundPoint(50, 400);

// The control of the show window a test aims at; none for the black background.
QWidget *partOf(Form1 *show, const QString &target)
{
    if (target == u"picture")
        return show->Image1;
    if (target == u"help")
        return show->Label1;
    if (target == u"file name")
        return show->lblFileName;
    if (target == u"number")
        return show->lblNo;
    return nullptr;
}

} // namespace

class tst_show : public QObject
{
    Q_OBJECT

private slots:
    // Fitting a picture to the screen
    void fitGeometry_data();
    void fitGeometry();

    // Order of the pictures
    void nextAtRandom_data();
    void nextAtRandom();
    void sortOrder_data();
    void sortOrder();
    void sortOfFewEntriesComparesNothing_data();
    void sortOfFewEntriesComparesNothing();
    void cancelDuringSortReturnsToControlWindow();

    // The running show
    void listOrderRunsRoundAndCentres();
    void onePictureIsReloadedEveryTick();
    void randomOrderFollowsTheDraws();
    void randomOrderWithOnePicture();
    void pictureInDriveRoot();
    void displayOptions_data();
    void displayOptions();
    void helpLineNeedsAMargin_data();
    void helpLineNeedsAMargin();
    void largeScreen();
    void timerInterval_data();
    void timerInterval();
    void emptyFolderReturnsToControlWindow();

    // Pause, resume and stop
    void keys_data();
    void keys();
    void pauseAndResume();
    void hiddenHelpLabelStillFollowsThePause();
    void clicks_data();
    void clicks();
    void doubleClicks_data();
    void doubleClicks();
    void screenSaver_data();
    void screenSaver();
    void inputInsideTheTick_data();
    void inputInsideTheTick();
    void newPictureHiddenUntilCentred();

    // Pictures that cannot be loaded
    void unloadablePictureSkipped_data();
    void unloadablePictureSkipped();
    void unloadablePictureSkippedAtRandom();
    void noPictureLoads();

    // The picture control
    void pictureBoxLoad_data();
    void pictureBoxLoad();
    void pictureBoxDecodesAtShownSize();
    void pictureBoxTopDownBmp();
    void pictureBoxOrientation();
    void pictureBoxHimetric();
};

// ---------------------------------------------------------------------------------------------------------------

void tst_show::fitGeometry_data()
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

void tst_show::fitGeometry()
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

// ---------------------------------------------------------------------------------------------------------------

void tst_show::nextAtRandom_data()
{
    QTest::addColumn<int>("picCount");
    QTest::addColumn<int>("lastRandom");
    QTest::addColumn<QList<float>>("draws");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("drawsUsed");

    QTest::newRow("first pick") << 3 << -1 << QList<float>{0.5f, 0.9f} << 1 << 1;
    QTest::newRow("repeat drawn again") << 3 << 1 << QList<float>{0.5f, 0.9f} << 2 << 2;
    QTest::newRow("second repeat kept") << 3 << 1 << QList<float>{0.4f, 0.6f, 0.0f} << 1 << 2;
    QTest::newRow("one picture") << 1 << 0 << QList<float>{0.3f, 0.7f, 0.5f} << 0 << 2;
    QTest::newRow("largest draw stays inside") << 2000 << -1 << QList<float>{0.99999997f} << 1999 << 1;
    QTest::newRow("smallest draw") << 2000 << 5 << QList<float>{0.0f} << 0 << 1;
}

void tst_show::nextAtRandom()
{
    QFETCH(int, picCount);
    QFETCH(int, lastRandom);
    QFETCH(QList<float>, draws);
    QFETCH(int, expected);
    QFETCH(int, drawsUsed);

    ScriptedRandom random;
    random.values = draws;
    std::int32_t picIndex = 77;
    auto lastRandomIndex = std::int16_t(lastRandom);
    pictureOrder::nextAtRandom(picIndex, lastRandomIndex, picCount, random);
    QCOMPARE(picIndex, expected);
    QCOMPARE(lastRandomIndex, expected);
    QCOMPARE(int(draws.size() - random.values.size()), drawsUsed);
}

void tst_show::sortOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");

    const QString e = QStringLiteral("C:\\P\\e.jpg");
    const QString eAcute = QStringLiteral("C:\\P\\\u00e9.jpg");
    const QString f = QStringLiteral("C:\\P\\f.jpg");
    // The C locale, as under a bare environment, and a locale with a language of its own.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        const QByteArray name = locale.name().toLatin1();
        QTest::addRow("%s: case blind", name.constData())
            << locale << QStringList{"C:\\P\\b.jpg", "C:\\P\\A.gif", "C:\\P\\c.bmp"}
            << QStringList{"C:\\P\\A.gif", "C:\\P\\b.jpg", "C:\\P\\c.bmp"};
        QTest::addRow("%s: not by character code", name.constData())
            << locale << QStringList{"C:\\P\\Z.jpg", "C:\\P\\a.jpg"} << QStringList{"C:\\P\\a.jpg", "C:\\P\\Z.jpg"};
        QTest::addRow("%s: accent beside its letter", name.constData())
            << locale << QStringList{f, eAcute, e} << QStringList{e, eAcute, f};
        QTest::addRow("%s: already in order", name.constData())
            << locale << QStringList{"C:\\P\\a.jpg", "C:\\P\\B.jpg", "C:\\Q\\a.jpg", "D:\\a.jpg"}
            << QStringList{"C:\\P\\a.jpg", "C:\\P\\B.jpg", "C:\\Q\\a.jpg", "D:\\a.jpg"};
        QTest::addRow("%s: reversed", name.constData())
            << locale << QStringList{"C:\\e.jpg", "C:\\D.jpg", "C:\\c.jpg", "C:\\B.jpg", "C:\\a.jpg"}
            << QStringList{"C:\\a.jpg", "C:\\B.jpg", "C:\\c.jpg", "C:\\D.jpg", "C:\\e.jpg"};
    }
}

void tst_show::sortOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);

    const QLocale previous;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(previous);
    });

    TestServices t;
    frmMain w(t.services);
    Form2 progress(t.services);
    Form1 show(t.services, w, progress);
    for (qsizetype i = 0; i < paths.size(); ++i)
        show.pictures[i] = paths[i];
    const auto count = std::int32_t(paths.size());
    show.arraySelectSortPic(show.pictures, count);

    QStringList sorted;
    for (qsizetype i = 0; i < paths.size(); ++i)
        sorted << show.pictures[i];
    QCOMPARE(sorted, expected);
    QCOMPARE(progress.Label1->text(), QStringLiteral("Please Wait\r\nSorting Pictures..."));
    QCOMPARE(progress.progressBar1->maximum(), count - 1);
    QCOMPARE(progress.progressBar1->value(), count - 1);
    QVERIFY(!show.isUnloaded());
}

void tst_show::sortOfFewEntriesComparesNothing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("stopped");

    // The cancel flag is read only after a comparison: with fewer than two entries there is none.
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
}

void tst_show::sortOfFewEntriesComparesNothing()
{
    QFETCH(int, count);
    QFETCH(bool, stopped);

    TestServices t;
    frmMain w(t.services);
    Form2 progress(t.services);
    Form1 show(t.services, w, progress);
    show.pictures[0] = QStringLiteral("C:\\b.jpg");
    show.pictures[1] = QStringLiteral("C:\\a.jpg");
    t.services.flags.cancelRequested = true;
    const std::int32_t size = count;
    show.arraySelectSortPic(show.pictures, size);
    QCOMPARE(show.isUnloaded(), stopped);
    QCOMPARE(w.isVisible(), stopped);
}

void tst_show::cancelDuringSortReturnsToControlWindow()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    for (const char *name : {"c.jpg", "a.jpg", "b.jpg", "d.jpg"})
        QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\") + QLatin1String(name), QSize(20, 20)));
    const OnceWhen cancel(
        [&] {
            const Form2 *progress = f.w.progressWindow();
            return progress && progress->Label1->text().contains(QStringLiteral("Sorting"));
        },
        [&] {
            f.t.services.flags.cancelRequested = true;
        });
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));

    QVERIFY(cancel.done);
    QVERIFY(show->isUnloaded());
    QVERIFY(!show->isVisible());
    QVERIFY(!show->Timer1->isActive());
    QVERIFY(!f.w.progressWindow()->isVisible());
    QVERIFY(f.w.isVisible());
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    QCOMPARE(f.t.screenSaver.inhibits, 0);
    QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
}

// ---------------------------------------------------------------------------------------------------------------

void tst_show::listOrderRunsRoundAndCentres()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    // Written out of order: the show runs in the order of the names.
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\c.jpg"), QSize(300, 100)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 50)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\B.gif"), QSize(200, 200)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(show);

    // The first picture stands in its place as the window opens.
    QVERIFY(show->isVisible());
    QVERIFY(!f.w.isVisible());
    QVERIFY(!f.w.progressWindow()->isVisible());
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(show->picCount, 3);
    QCOMPARE(f.t.random.reseeds, 1);

    struct Step {
        int index;
        const char *number;
        const char *fileName;
        QRect place;
    };
    const Step steps[] = {
        {0, "#1", "C:\\pics\r\na.jpg", QRect(350, 375, 100, 50)},
        {1, "#2", "C:\\pics\r\nB.gif", QRect(300, 300, 200, 200)},
        {2, "#3", "C:\\pics\r\nc.jpg", QRect(250, 350, 300, 100)},
        {0, "#1", "C:\\pics\r\na.jpg", QRect(350, 375, 100, 50)},
    };
    for (qsizetype step = 0; step < std::ssize(steps); ++step) {
        if (step > 0)
            show->Timer1_Timer();
        QCOMPARE(show->picIndex, steps[step].index);
        QCOMPARE(show->lblNo->text(), QLatin1String(steps[step].number));
        QCOMPARE(show->lblFileName->text(), QLatin1String(steps[step].fileName));
        QCOMPARE(show->Image1->geometry(), steps[step].place);
        QVERIFY(show->Image1->isVisible());
        QVERIFY(!show->Image1->stretch());
        QVERIFY(show->Timer1->isActive());
        QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    }
    QCOMPARE(f.t.random.reseeds, 1);
}

void tst_show::onePictureIsReloadedEveryTick()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\one"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\one\\only.jpg"), QSize(100, 100)));
    Form1 *show = f.launch(QStringLiteral("C:\\one"));
    QCOMPARE(show->Image1->size(), QSize(100, 100));

    // The file is read again at every tick, so a changed picture shows at once.
    QVERIFY(f.addPicture(QStringLiteral("C:\\one\\only.jpg"), QSize(240, 60)));
    show->Timer1_Timer();
    QCOMPARE(show->picIndex, 0);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
    QCOMPARE(show->Image1->geometry(), QRect(280, 370, 240, 60));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
}

void tst_show::randomOrderFollowsTheDraws()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\") + QLatin1String(name), QSize(40, 40)));
    // Start: 0.5 -> position 1. Then 0.4 -> 1 again, drawn once more: 0.9 -> 2. Then 0.7 -> 2 again, and the
    // second draw 0.8 -> 2 is kept; 0.1 is left for later.
    f.t.random.values = {0.5f, 0.4f, 0.9f, 0.7f, 0.8f, 0.1f};
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), longDelay, true);
    QVERIFY(f.t.services.flags.randomOrder);
    QCOMPARE(f.t.random.reseeds, 1);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\nb.jpg"));

    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#3"));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#3"));
    QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\nc.jpg"));
    QCOMPARE(f.t.random.values, QList<float>{0.1f});
    QVERIFY(show->Image1->isVisible());
}

void tst_show::randomOrderWithOnePicture()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\one"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\one\\only.bmp"), QSize(30, 20)));
    f.t.random.values = {0.9f, 0.3f, 0.6f, 0.2f, 0.99f};
    Form1 *show = f.launch(QStringLiteral("C:\\one"), longDelay, true);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
    QCOMPARE(f.t.random.values.size(), 4); // the first pick has no previous one to avoid

    for (int tick = 0; tick < 2; ++tick) {
        show->Timer1_Timer();
        QCOMPARE(show->picIndex, 0);
        QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
        QVERIFY(show->Image1->isVisible());
    }
    QCOMPARE(f.t.random.values.size(), 0); // two draws a tick, the second kept
}

void tst_show::pictureInDriveRoot()
{
    ShowFixture f;
    QVERIFY(f.addPicture(QStringLiteral("C:\\a.jpg"), QSize(50, 50)));
    Form1 *show = f.launch(QStringLiteral("C:\\"));
    QCOMPARE(show->picCount, 1);
    QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\r\na.jpg"));
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
}

void tst_show::displayOptions_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("help");

    QTest::newRow("all on") << 1 << 1 << 1;
    QTest::newRow("all off") << 0 << 0 << 0;
    QTest::newRow("greyed counts as on") << 2 << 2 << 0;
    QTest::newRow("help only") << 0 << 0 << 1;
}

void tst_show::displayOptions()
{
    QFETCH(int, file);
    QFETCH(int, number);
    QFETCH(int, help);

    ShowFixture f;
    f.t.screen.area = QRect(0, 0, 1024, 768);
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 100)));
    setCheckValue(f.w.chkShowFile, file);
    setCheckValue(f.w.chkShowNum, number);
    setCheckValue(f.w.chkShowHelp, help);
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));

    QCOMPARE(show->lblFileName->isVisible(), file != 0);
    QCOMPARE(show->lblNo->isVisible(), number != 0);
    QCOMPARE(show->Label1->isVisible(), help != 0);
    // Along the bottom over the full width (495 twips high), top-right corner (735 x 255), top-left (2535 x 255).
    QCOMPARE(show->lblFileName->geometry(), QRect(0, 768 - 33, 1024, 33));
    QCOMPARE(show->lblNo->geometry(), QRect(1024 - 49, 0, 49, 17));
    QCOMPARE(show->Label1->geometry(), QRect(0, 0, 169, 17));
    QCOMPARE(show->Label1->text(), pauseText);
    QCOMPARE(textColour(show->Label1), white);
    QCOMPARE(show->Image1->geometry(), QRect(462, 334, 100, 100));
}

void tst_show::helpLineNeedsAMargin_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("help");
    QTest::addColumn<bool>("visible");

    // The 800 x 800 screen; the help label is 169 x 17 pixels.
    QTest::newRow("small picture") << QSize(100, 100) << 1 << true;
    QTest::newRow("picture filling the screen") << QSize(1600, 1600) << 1 << false;
    QTest::newRow("margin above taller than the label") << QSize(800, 760) << 1 << true;
    QTest::newRow("margin above as tall as the label") << QSize(800, 766) << 1 << false;
    QTest::newRow("margin left wider than the label") << QSize(460, 800) << 1 << true;
    QTest::newRow("margin left as wide as the label") << QSize(462, 800) << 1 << false;
    QTest::newRow("help off, small picture") << QSize(100, 100) << 0 << false;
    // Only a ticked box lets the tick decide; a greyed one leaves the label as the load made it.
    QTest::newRow("help greyed, picture filling the screen") << QSize(1600, 1600) << 2 << true;
}

void tst_show::helpLineNeedsAMargin()
{
    QFETCH(QSize, picture);
    QFETCH(int, help);
    QFETCH(bool, visible);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), picture));
    setCheckValue(f.w.chkShowHelp, help);
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(show->Image1->isVisible());
    QCOMPARE(show->Label1->isVisible(), visible);
}

void tst_show::largeScreen()
{
    ShowFixture f;
    f.t.screen.area = QRect(0, 0, 3840, 2160);
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(200, 100)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(4000, 1000)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QCOMPARE(show->Image1->geometry(), QRect(1820, 1030, 200, 100));
    show->Timer1_Timer();
    QVERIFY(show->Image1->stretch());
    QCOMPARE(show->Image1->geometry(), QRect(0, 600, 3840, 960));
    QCOMPARE(show->lblFileName->geometry(), QRect(0, 2160 - 33, 3840, 33));
    QVERIFY(show->Timer1->isActive());
}

void tst_show::timerInterval_data()
{
    QTest::addColumn<QString>("delay");
    QTest::addColumn<int>("interval");

    QTest::newRow("3 seconds") << QStringLiteral("3") << 3000;
    QTest::newRow("half to even, down") << QStringLiteral(".0025") << 2;
    QTest::newRow("half to even, up") << QStringLiteral(".0035") << 4;
    QTest::newRow("below half a millisecond") << QStringLiteral(".0004") << 1;
    QTest::newRow("leading number of the text") << QStringLiteral("1.5s") << 1500;
}

void tst_show::timerInterval()
{
    QFETCH(QString, delay);
    QFETCH(int, interval);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), delay);
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(show->Timer1->interval(), interval);
    QVERIFY(show->Image1->isVisible());
}

void tst_show::emptyFolderReturnsToControlWindow()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\empty"));
    f.t.writeFile(QStringLiteral("C:\\empty\\notes.txt"));
    Form1 *show = f.launch(QStringLiteral("C:\\empty"));
    QCOMPARE(f.t.messageBoxes.messages.size(), 1);
    QCOMPARE(f.t.messageBoxes.messages[0].title, QStringLiteral("No Images"));
    QVERIFY(f.t.messageBoxes.messages[0].text.endsWith(QStringLiteral("\r\n\r\nC:\\empty")));
    QVERIFY(show->isUnloaded());
    QVERIFY(!show->Timer1->isActive());
    QVERIFY(f.w.isVisible());
    QCOMPARE(f.t.screenSaver.inhibits, 0);
}

// ---------------------------------------------------------------------------------------------------------------

void tst_show::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("space") << int(Qt::Key_Space) << true << false;
    QTest::newRow("enter") << int(Qt::Key_Return) << true << false;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << true << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false << true;
    QTest::newRow("letter") << int(Qt::Key_P) << false << false;
    QTest::newRow("arrow") << int(Qt::Key_Right) << false << false;
    QTest::newRow("function key") << int(Qt::Key_F1) << false << false;
}

void tst_show::keys()
{
    QFETCH(int, key);
    QFETCH(bool, paused);
    QFETCH(bool, stopped);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTest::keyClick(show, Qt::Key(key));

    QCOMPARE(show->isUnloaded(), stopped);
    QCOMPARE(show->isVisible(), !stopped);
    QCOMPARE(f.w.isVisible(), stopped);
    QCOMPARE(show->Timer1->isActive(), !paused && !stopped);
    QCOMPARE(show->Label1->text(), paused ? resumeText : pauseText);
    QCOMPARE(show->picIndex, 0);
}

void tst_show::pauseAndResume()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(20, 10)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QCOMPARE(show->Label1->text(), pauseText);
    QCOMPARE(textColour(show->Label1), white);

    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(!show->Timer1->isActive());
    QCOMPARE(show->Label1->text(), resumeText);
    QCOMPARE(textColour(show->Label1), red);
    QVERIFY(f.t.screenSaver.held); // a paused show still holds the screen

    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(show->Timer1->interval(), 9999000);
    QCOMPARE_GT(show->Timer1->remainingTime(), 9999000 / 2); // counted afresh from the resume
    QCOMPARE(show->Label1->text(), pauseText);
    QCOMPARE(textColour(show->Label1), white);
    QCOMPARE(show->picIndex, 0);

    // The show goes on after the picture it was paused at, and Escape stops a paused show.
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QTest::keyClick(show, Qt::Key_Enter);
    QVERIFY(!show->Timer1->isActive());
    QTest::keyClick(show, Qt::Key_Escape);
    QVERIFY(show->isUnloaded());
    QVERIFY(f.w.isVisible());
    QVERIFY(!show->Timer1->isActive());
}

void tst_show::hiddenHelpLabelStillFollowsThePause()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    setCheckValue(f.w.chkShowHelp, 0);
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QTest::mouseClick(show, Qt::LeftButton, {}, backgroundPoint);
    QVERIFY(!show->Timer1->isActive());
    QVERIFY(show->Label1->isHidden());
    QCOMPARE(show->Label1->text(), resumeText);
    QCOMPARE(textColour(show->Label1), red);
}

void tst_show::clicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("toggles");

    QTest::newRow("background") << QStringLiteral("background") << true;
    QTest::newRow("picture") << QStringLiteral("picture") << true;
    QTest::newRow("help line") << QStringLiteral("help") << true;
    QTest::newRow("file name") << QStringLiteral("file name") << false;
    QTest::newRow("number") << QStringLiteral("number") << false;
}

void tst_show::clicks()
{
    QFETCH(QString, target);
    QFETCH(bool, toggles);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 100)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QWidget *part = partOf(show, target);
    QWidget *widget = part ? part : show;
    const QPoint at = part ? part->rect().center() : backgroundPoint;
    QVERIFY(widget->isVisible());

    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QCOMPARE(show->Timer1->isActive(), !toggles);
    QCOMPARE(show->Label1->text(), toggles ? resumeText : pauseText);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(show->Label1->text(), pauseText);
    QVERIFY(!show->isUnloaded());
}

void tst_show::doubleClicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("stops");

    QTest::newRow("background") << QStringLiteral("background") << true;
    QTest::newRow("picture") << QStringLiteral("picture") << true;
    QTest::newRow("help line") << QStringLiteral("help") << true;
    QTest::newRow("file name") << QStringLiteral("file name") << false;
    QTest::newRow("number") << QStringLiteral("number") << false;
}

void tst_show::doubleClicks()
{
    QFETCH(QString, target);
    QFETCH(bool, stops);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 100)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    const QWidget *part = partOf(show, target);
    const QPoint at = part ? part->geometry().center() : backgroundPoint;
    QVERIFY(show->windowHandle());

    QTest::mouseDClick(show->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(show->isUnloaded(), stops);
    QCOMPARE(f.w.isVisible(), stops);
    // Stopped, the release that ends the double click must not switch the timer on again; left alone, the
    // show runs on undisturbed.
    QCOMPARE(show->Timer1->isActive(), !stops);
    QCOMPARE(f.t.screenSaver.held, !stops);
    if (!stops)
        QCOMPARE(show->Label1->text(), pauseText);
}

void tst_show::screenSaver_data()
{
    QTest::addColumn<QString>("way");

    QTest::newRow("double click") << QStringLiteral("double click");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("escape while paused") << QStringLiteral("escape while paused");
    QTest::newRow("window closed") << QStringLiteral("close");
}

void tst_show::screenSaver()
{
    QFETCH(QString, way);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(f.t.screenSaver.held);

    if (way == u"double click") {
        show->Form_DblClick();
    } else if (way == u"escape") {
        QTest::keyClick(show, Qt::Key_Escape);
    } else if (way == u"escape while paused") {
        QTest::keyClick(show, Qt::Key_Space);
        QVERIFY(f.t.screenSaver.held);
        QTest::keyClick(show, Qt::Key_Escape);
    } else {
        QVERIFY(show->close());
    }
    QVERIFY(!f.t.screenSaver.held);
    // Every way out is the stop: the control window comes back and the timer stays off.
    QVERIFY(show->isUnloaded());
    QVERIFY(!show->isVisible());
    QVERIFY(f.w.isVisible());
    QVERIFY(!show->Timer1->isActive());
}

void tst_show::inputInsideTheTick_data()
{
    QTest::addColumn<int>("yield");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("running");

    const int before = int(TickYield::BeforeLoad);
    const int in = int(TickYield::InLoad);
    const int after = int(TickYield::AfterLoad);
    QTest::newRow("escape before the load") << before << QStringLiteral("escape") << true << false;
    QTest::newRow("escape during the load") << in << QStringLiteral("escape") << true << false;
    QTest::newRow("escape after the load") << after << QStringLiteral("escape") << true << false;
    QTest::newRow("double click during the load") << in << QStringLiteral("double click") << true << false;
    QTest::newRow("window closed during the load") << in << QStringLiteral("close") << true << false;
    // The timer is off until the picture is in: a click then finds it off, and the show does not pause.
    QTest::newRow("click before the load") << before << QStringLiteral("click") << false << true;
    QTest::newRow("click during the load") << in << QStringLiteral("click") << false << true;
    QTest::newRow("click after the load") << after << QStringLiteral("click") << false << false;
}

void tst_show::inputInsideTheTick()
{
    QFETCH(int, yield);
    QFETCH(QString, input);
    QFETCH(bool, stopped);
    QFETCH(bool, running);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 100)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(200, 100)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));

    const OnceWhen inside(
        [&] {
            return isAt(TickYield(yield), show, f.t.mousePointer);
        },
        [&] {
            if (input == u"escape")
                QTest::keyClick(show, Qt::Key_Escape);
            else if (input == u"double click")
                show->Form_DblClick();
            else if (input == u"close")
                show->close();
            else
                QTest::keyClick(show, Qt::Key_Space);
        });
    show->Timer1_Timer();
    QVERIFY(inside.done);

    QCOMPARE(show->isUnloaded(), stopped);
    QCOMPARE(f.w.isVisible(), stopped);
    QCOMPARE(show->Timer1->isActive(), running);
    QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    if (stopped) {
        QVERIFY(!show->isVisible());
        QVERIFY(!f.t.screenSaver.held);
        QCoreApplication::processEvents();
        QVERIFY(!show->Timer1->isActive()); // nothing left pending switches it on again
    } else {
        // The rest of the tick ran: the second picture stands centred, and the help line tells the state.
        QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
        QCOMPARE(show->Image1->geometry(), QRect(300, 350, 200, 100));
        QVERIFY(show->Image1->isVisible());
        QCOMPARE(show->Label1->text(), running ? pauseText : resumeText);
        QCOMPARE(textColour(show->Label1), running ? white : red);
    }
}

void tst_show::newPictureHiddenUntilCentred()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 100)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(300, 50)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QCOMPARE(show->Image1->geometry(), QRect(350, 350, 100, 100));

    bool hiddenWhileLoaded = false;
    const OnceWhen afterLoad(
        [&] {
            return isAt(TickYield::AfterLoad, show, f.t.mousePointer);
        },
        [&] {
            hiddenWhileLoaded = show->Image1->isHidden();
        });
    show->Timer1_Timer();
    QVERIFY(afterLoad.done);
    QVERIFY(hiddenWhileLoaded);
    QCOMPARE(show->Image1->geometry(), QRect(250, 375, 300, 50));
    QVERIFY(show->Image1->isVisible());
}

// ---------------------------------------------------------------------------------------------------------------

void tst_show::unloadablePictureSkipped_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("text named .jpg") << QStringLiteral("text");
    QTest::newRow("empty .jpg") << QStringLiteral("empty");
    QTest::newRow("FIFO named .jpg") << QStringLiteral("fifo");
    QTest::newRow("deleted since listed") << QStringLiteral("deleted");
    QTest::newRow("PNG named .jpg") << QStringLiteral("png inside");
    QTest::newRow("header claiming 30000 x 30000") << QStringLiteral("huge claim");
}

void tst_show::unloadablePictureSkipped()
{
    QFETCH(QString, kind);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\") + QLatin1String(name), QSize(40, 40)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));

    // Spoilt after the list was made, as a picture may be while the show runs.
    QVERIFY(makeUnloadable(kind, f.t.host(QStringLiteral("C:\\pics\\b.jpg"))));
    show->Timer1_Timer();
    QCOMPARE(show->picIndex, 2);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#3"));
    QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\nc.jpg"));
    QVERIFY(show->Image1->isVisible());
    QCOMPARE(show->Image1->size(), QSize(40, 40));
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    QVERIFY(f.t.messageBoxes.messages.isEmpty());

    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
}

void tst_show::unloadablePictureSkippedAtRandom()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    f.t.writeFile(QStringLiteral("C:\\pics\\a.jpg"), "not a picture");
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(40, 40)));
    // 0.1 draws the damaged a.jpg; the next pick draws by the same rule: 0.2 is a.jpg again, so 0.9 is drawn.
    f.t.random.values = {0.1f, 0.2f, 0.9f, 0.3f};
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), longDelay, true);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\nb.jpg"));
    QVERIFY(show->Image1->isVisible());
    QCOMPARE(f.t.random.values, QList<float>{0.3f});
}

void tst_show::noPictureLoads()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(40, 40)));
    f.t.writeFile(QStringLiteral("C:\\pics\\b.jpg"), "not a picture");
    f.t.writeFile(QStringLiteral("C:\\pics\\c.gif"), "");
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(show->Image1->isVisible());

    // With a.jpg spoilt too, each tick tries the three once and leaves the screen black.
    QVERIFY(makeUnloadable(QStringLiteral("text"), f.t.host(QStringLiteral("C:\\pics\\a.jpg"))));
    for (int tick = 0; tick < 2; ++tick) {
        show->Timer1_Timer();
        QCOMPARE(show->picIndex, 0);
        QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
        QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\na.jpg"));
        QVERIFY(show->Image1->isHidden());
        QVERIFY(show->Timer1->isActive());
        QVERIFY(show->isVisible());
        QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    }

    // And once one is a picture again, the show goes on with it.
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(40, 20)));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QVERIFY(show->Image1->isVisible());
}

// ---------------------------------------------------------------------------------------------------------------

void tst_show::pictureBoxLoad_data()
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

void tst_show::pictureBoxLoad()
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

    platform::PictureBox box;
    if (error == 0) {
        box.load(QFile::encodeName(path));
        QCOMPARE(box.naturalSize(), natural);
        box.setStretch(false);
        QCOMPARE(box.size(), natural);
        box.render();
        return;
    }
    try {
        box.load(QFile::encodeName(path));
        box.render();
        QFAIL("loaded");
    } catch (const platform::RuntimeError &refused) {
        QCOMPARE(int(refused.number()), error);
    }
    // A refused file leaves nothing to draw.
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, box.render());
}

void tst_show::pictureBoxDecodesAtShownSize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    QVERIFY(writePicture(path, QSize(4000, 3000)));

    // Decoded whole, this picture takes 48 MB; with a 16 MB ceiling only a reduced decode can succeed.
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(16);
    const auto restore = qScopeGuard([&] {
        QImageReader::setAllocationLimit(previousLimit);
    });

    platform::PictureBox box;
    box.load(QFile::encodeName(path));
    QCOMPARE(box.naturalSize(), QSize(4000, 3000));
    box.setStretch(true);
    box.resize(400, 300);
    box.render();
    QCOMPARE(box.size(), QSize(400, 300));
    QVERIFY(near(pixelAt(&box, QPoint(20, 20)), white));
    QVERIFY(near(pixelAt(&box, QPoint(380, 280)), orange));

    // The ceiling is real: the same picture at its natural size is refused.
    box.load(QFile::encodeName(path));
    box.setStretch(false);
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, box.render());
}

void tst_show::pictureBoxTopDownBmp()
{
    QTemporaryDir dir;
    const QString topDown = dir.filePath(QStringLiteral("top.bmp"));
    const QString bottomUp = dir.filePath(QStringLiteral("bottom.bmp"));
    const QList<QColor> rows{Qt::white, Qt::white, Qt::white, Qt::red, Qt::red, Qt::red};
    QVERIFY(writeBytes(topDown, bmpFile(8, -6, rows)));
    QVERIFY(writeBytes(bottomUp, bmpFile(8, 6, rows)));

    for (const QString &path : {topDown, bottomUp}) {
        platform::PictureBox box;
        box.load(QFile::encodeName(path));
        QCOMPARE(box.naturalSize(), QSize(8, 6));
        box.setStretch(false);
        box.render();
        QCOMPARE(pixelAt(&box, QPoint(3, 0)), QColor(Qt::white));
        QCOMPARE(pixelAt(&box, QPoint(3, 5)), QColor(Qt::red));
    }
}

void tst_show::pictureBoxOrientation()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
    QVERIFY(writePicture(plain, QSize(200, 100)));
    QVERIFY(writeBytes(turned, jpegTurnedRight(QSize(200, 100))));

    // Without EXIF the picture stands as stored: white quarter top left.
    platform::PictureBox box;
    box.load(QFile::encodeName(plain));
    QCOMPARE(box.naturalSize(), QSize(200, 100));
    box.setStretch(false);
    box.render();
    QVERIFY(near(pixelAt(&box, QPoint(10, 10)), white));
    QVERIFY(near(pixelAt(&box, QPoint(190, 90)), orange));

    // Turned a quarter right, the white quarter goes to the top right; also when drawn scaled.
    box.load(QFile::encodeName(turned));
    QCOMPARE(box.naturalSize(), QSize(100, 200));
    box.setStretch(false);
    QCOMPARE(box.size(), QSize(100, 200));
    box.render();
    QVERIFY(near(pixelAt(&box, QPoint(90, 10)), white));
    QVERIFY(near(pixelAt(&box, QPoint(10, 190)), orange));
    box.load(QFile::encodeName(turned));
    box.setStretch(true);
    box.resize(50, 100);
    box.render();
    QVERIFY(near(pixelAt(&box, QPoint(45, 5)), white));
    QVERIFY(near(pixelAt(&box, QPoint(5, 95)), orange));
}

void tst_show::pictureBoxHimetric()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(writePicture(path, QSize(120, 80)));
    platform::PictureBox box;
    box.load(QFile::encodeName(path));
    // 2540 HIMETRIC to 1440 twips: 120 x 80 pixels at 15 twips are 1800 x 1200 twips.
    QCOMPARE(box.naturalHimetric(15, 15), QSize(3175, 2117));
    QCOMPARE(box.naturalHimetric(12, 12), QSize(2540, 1693));
}

QTEST_MAIN(tst_show)
#include "tst_show.moc"
