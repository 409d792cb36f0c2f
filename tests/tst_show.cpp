// The show window: its start, the running show, pause, resume and stop, and pictures that cannot be loaded.
#include "catalogue/Form2.h"
#include "control/checkValue.h"
#include "platform/session/MousePointer.h"
#include "show/Form1.h"
#include "show/pictures/PictureBox.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{

using platform::Pointer;

const QString pauseText = QStringLiteral("click to pause, double click to stop");
const QString resumeText = QStringLiteral("click to resume, double click to stop");
const QColor white(255, 255, 255);
const QColor red(255, 0, 0);

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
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
    void delayKeptToTheMillisecond();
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
    void keysBeforeTheShowIsOnScreen_data();
    void keysBeforeTheShowIsOnScreen();
    void tickDueDuringALoadRunsAfterIt_data();
    void tickDueDuringALoadRunsAfterIt();
    void newPictureHiddenUntilCentred();
    void stopAndRestartInsideTheTick_data();
    void stopAndRestartInsideTheTick();

    // Pictures that cannot be loaded
    void unloadablePictureSkipped_data();
    void unloadablePictureSkipped();
    void unloadablePictureSkippedAtRandom();
    void noPictureLoads();

    // The first picture, decoded while the list is ordered
    void firstPictureDecodedDuringTheSort_data();
    void firstPictureDecodedDuringTheSort();
    void firstPictureChangedBeforeTheShow_data();
    void firstPictureChangedBeforeTheShow();
    void lastShowWindowsGoOnceTheNextIsUnderWay();
};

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
        QVERIFY(show->Image1->isShown());
        QCOMPARE(show->Image1->shownImage().size(), steps[step].place.size()); // at its own size: never scaled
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
    QVERIFY(show->Image1->isShown());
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
        QVERIFY(show->Image1->isShown());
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
    QVERIFY(show->Image1->isShown());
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
    QCOMPARE(show->Image1->shownImage().size(), QSize(3840, 960)); // shrunk from 4000 x 1000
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
    QVERIFY(show->Image1->isShown());
}

void tst_show::delayKeptToTheMillisecond()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), QStringLiteral("2"));

    // A coarse timer may move its shot by up to 5 % of the interval (a 2 s delay fired after 1.886 to 2.117 s);
    // only a precise one keeps the delay from the start to the millisecond.
    QCOMPARE(show->Timer1->timerType(), Qt::PreciseTimer);
    QCOMPARE(show->Timer1->interval(), 2000);
    QTest::keyClick(show, Qt::Key_Space);
    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(show->Timer1->timerType(), Qt::PreciseTimer);
    QCOMPARE_LE(show->Timer1->remainingTime(), 2000);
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
    // A press while the picture loads takes effect once the tick has switched the timer on: the show pauses, as
    // it would after a load that took no time. A second press before then takes the first back.
    QTest::newRow("click before the load") << before << QStringLiteral("click") << false << false;
    QTest::newRow("click during the load") << in << QStringLiteral("click") << false << false;
    QTest::newRow("Enter during the load") << in << QStringLiteral("enter") << false << false;
    QTest::newRow("two clicks during the load") << in << QStringLiteral("two clicks") << false << true;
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
            else if (input == u"enter")
                QTest::keyClick(show, Qt::Key_Return);
            else if (input == u"two clicks") {
                show->Form_Click();
                show->Image1_Click();
            } else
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
        QVERIFY(show->Image1->isShown());
        QCOMPARE(show->Label1->text(), running ? pauseText : resumeText);
        QCOMPARE(textColour(show->Label1), running ? white : red);
    }
}

void tst_show::keysBeforeTheShowIsOnScreen_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("running");

    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << true << false;
    QTest::newRow("Space") << QList<int>{Qt::Key_Space} << false << false;
    QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << false << false;
    QTest::newRow("Space twice") << QList<int>{Qt::Key_Space, Qt::Key_Space} << false << true;
    QTest::newRow("Space, then Escape") << QList<int>{Qt::Key_Space, Qt::Key_Escape} << true << false;
}

// Keys pressed on the progress window while the first picture loads, before the show window is on screen, are the
// new show's.
void tst_show::keysBeforeTheShowIsOnScreen()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, stopped);
    QFETCH(bool, running);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 50)));
    const OnceWhen pressed(
        [&] {
            const Form1 *show = f.w.showWindow();
            return show && !show->isVisible() && f.w.progressWindow() && f.w.progressWindow()->isVisible()
                && f.t.mousePointer.current() == Pointer::Hourglass;
        },
        [&] {
            for (const int key : keys)
                QTest::keyClick(f.w.progressWindow(), Qt::Key(key));
        });
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(pressed.done);
    QCOMPARE(show->isUnloaded(), stopped);
    QCOMPARE(f.w.isVisible(), stopped);
    QCOMPARE(show->isVisible(), !stopped);
    QCOMPARE(show->Timer1->isActive(), running);
    QVERIFY(!f.w.progressWindow() || !f.w.progressWindow()->isVisible());
    if (!stopped) {
        QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
        QCOMPARE(show->Label1->text(), running ? pauseText : resumeText);
        QCOMPARE(textColour(show->Label1), running ? white : red);
    }
}

void tst_show::tickDueDuringALoadRunsAfterIt_data()
{
    QTest::addColumn<bool>("random");
    QTest::newRow("list order") << false;
    QTest::newRow("random order") << true;
}

using Seen = QList<QPair<QString, QSize>>;

// Two ticks of a show of four pictures, the second called while the first loads or after it; seen gets every
// picture put on the screen, as the number it is shown with and its size.
static void twoTicks(bool random, bool overlapping, Seen &seen)
{
    const QList<QSize> sizes{{100, 50}, {200, 100}, {300, 100}, {120, 120}};
    ShowFixture f;
    f.t.random.values = {0.0f, 0.6f, 0.3f, 0.9f, 0.5f};
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    for (qsizetype i = 0; i < sizes.size(); ++i)
        QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\%1.jpg").arg(i), sizes[i]));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), longDelay, random);
    QTimer watch;
    qint64 last = show->imageOnScreen().cacheKey();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (show->isUnloaded() || show->imageOnScreen().cacheKey() == last)
            return;
        last = show->imageOnScreen().cacheKey();
        seen.append({show->lblNo->text(), show->imageOnScreen().size()});
    });
    watch.start(0);
    const OnceWhen due(
        [&] {
            return overlapping && isAt(TickYield::InLoad, show, f.t.mousePointer);
        },
        [&] {
            show->Timer1_Timer(); // as the timer would
        });
    show->Timer1_Timer();
    if (!overlapping)
        show->Timer1_Timer();
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(due.done, overlapping);
    QVERIFY(show->Timer1->isActive());
    for (const auto &[number, size] : seen)
        QCOMPARE(size, sizes[number.mid(1).toInt() - 1]); // each tick's picture is its own
}

// A tick that falls due while another loads waits for it: each shows its own picture, in the order of ticks one
// after the other.
void tst_show::tickDueDuringALoadRunsAfterIt()
{
    QFETCH(bool, random);
    Seen overlapping;
    twoTicks(random, true, overlapping);
    Seen oneAfterTheOther;
    twoTicks(random, false, oneAfterTheOther);
    QCOMPARE(overlapping, oneAfterTheOther);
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
            hiddenWhileLoaded = !show->Image1->isShown();
        });
    show->Timer1_Timer();
    QVERIFY(afterLoad.done);
    QVERIFY(hiddenWhileLoaded);
    QCOMPARE(show->Image1->geometry(), QRect(250, 375, 300, 50));
    QVERIFY(show->Image1->isShown());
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
    QVERIFY(show->Image1->isShown());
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
    QVERIFY(show->Image1->isShown());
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
    QVERIFY(show->Image1->isShown());

    // With a.jpg spoilt too, each tick tries the three once and leaves the screen black.
    QVERIFY(makeUnloadable(QStringLiteral("text"), f.t.host(QStringLiteral("C:\\pics\\a.jpg"))));
    for (int tick = 0; tick < 2; ++tick) {
        show->Timer1_Timer();
        QCOMPARE(show->picIndex, 0);
        QCOMPARE(show->lblNo->text(), QStringLiteral("#1"));
        QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\na.jpg"));
        QVERIFY(!show->Image1->isShown());
        QVERIFY(show->Timer1->isActive());
        QVERIFY(show->isVisible());
        QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    }

    // And once one is a picture again, the show goes on with it.
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(40, 20)));
    show->Timer1_Timer();
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QVERIFY(show->Image1->isShown());
}

namespace
{

const QString sorting = QStringLiteral("Please Wait\r\nSorting Pictures...");

bool sortingNow(ShowFixture &f)
{
    return f.w.progressWindow() && f.w.progressWindow()->Label1->text() == sorting && f.w.showWindow();
}

// Three pictures written out of order; b.gif's folder sorts before c.jpg and after a.jpg.
void writeUnordered(ShowFixture &f)
{
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\c.jpg"), QSize(30, 30)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(10, 10)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\B.gif"), QSize(20, 20)));
}

} // namespace

void tst_show::firstPictureDecodedDuringTheSort_data()
{
    QTest::addColumn<bool>("random");
    QTest::addColumn<QList<float>>("draws");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("number");

    QTest::newRow("list order: the first after the sort") << false << QList<float>{} << u"a.jpg"_qs << u"#1"_qs;
    QTest::newRow("random order: the first pick") << true << QList<float>{0.9f, 0.1f} << u"c.jpg"_qs << u"#3"_qs;
    QTest::newRow("random order: position 0") << true << QList<float>{0.2f, 0.5f} << u"a.jpg"_qs << u"#1"_qs;
}

// The first picture is being decoded while the list is still ordered, and the show starts with it: the draws the
// show makes stay the ones it made when the first pick came after the sort.
void tst_show::firstPictureDecodedDuringTheSort()
{
    QFETCH(bool, random);
    QFETCH(QList<float>, draws);
    QFETCH(QString, first);
    QFETCH(QString, number);

    ShowFixture f;
    writeUnordered(f);
    f.t.random.values = draws;
    QByteArray prepared;
    const OnceWhen seen(
        [&] {
            return sortingNow(f);
        },
        [&] {
            prepared = f.w.showWindow()->preparedPath();
        });
    Form1 *show = f.launch(QStringLiteral("C:\\pics"), longDelay, random);
    QVERIFY(seen.done);
    QCOMPARE(QString::fromLocal8Bit(prepared), f.t.host(QStringLiteral("C:\\pics\\") + first));
    QCOMPARE(show->lblNo->text(), number);
    QCOMPARE(show->lblFileName->text(), QStringLiteral("C:\\pics\r\n") + first);
    QCOMPARE(f.t.random.reseeds, 1);
    if (random)
        QCOMPARE(f.t.random.values, draws.mid(1)); // one draw for the first pick, no more
}

void tst_show::firstPictureChangedBeforeTheShow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("another picture") << u"picture"_qs << u"#1"_qs << QSize(16, 12) << false;
    QTest::newRow("spoilt") << u"text"_qs << u"#2"_qs << QSize(20, 20) << false;
    QTest::newRow("deleted") << u"deleted"_qs << u"#2"_qs << QSize(20, 20) << false;
    QTest::newRow("show cancelled") << u"cancel"_qs << QString() << QSize() << true;
}

// Whatever becomes of the first picture's file while its early decode runs, the show sees it as a tick that read
// the file then would: a new picture shown, a spoilt or deleted one skipped without a message, a cancel honoured.
void tst_show::firstPictureChangedBeforeTheShow()
{
    QFETCH(QString, change);
    QFETCH(QString, number);
    QFETCH(QSize, size);
    QFETCH(bool, stopped);

    ShowFixture f;
    writeUnordered(f);
    const QString firstHost = f.t.host(QStringLiteral("C:\\pics\\a.jpg"));
    const OnceWhen changed(
        [&] {
            return sortingNow(f) && !f.w.showWindow()->preparedPath().isEmpty();
        },
        [&] {
            if (change == u"picture")
                QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(16, 12)));
            else if (change == u"cancel")
                f.w.progressWindow()->Command1->click();
            else
                QVERIFY(makeUnloadable(change, firstHost));
        });
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(changed.done);
    QCOMPARE(show->isUnloaded(), stopped);
    QCOMPARE(f.w.isVisible(), stopped);
    QVERIFY(!f.w.progressWindow() || !f.w.progressWindow()->isVisible());
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    if (stopped) {
        QVERIFY(show->preparedPath().isEmpty());
        QVERIFY(!show->isPreparedAhead());
        return;
    }
    QCOMPARE(show->lblNo->text(), number);
    QCOMPARE(show->Image1->size(), size);
    QVERIFY(show->Image1->isShown());
    QVERIFY(show->Timer1->isActive());
}

// The last show's windows are torn down once the next show is on the screen, not on its way there; they take no
// part in it meanwhile, and their going leaves the new show's screen-saver hold alone.
void tst_show::lastShowWindowsGoOnceTheNextIsUnderWay()
{
    ShowFixture f;
    writeUnordered(f);
    Form1 *first = f.launch(QStringLiteral("C:\\pics"));
    QTest::keyClick(first, Qt::Key_Escape);
    QVERIFY(f.w.isVisible());
    const QPointer<Form1> firstAlive(first);
    const QPointer<Form2> firstProgress(f.w.progressWindow());
    QVERIFY(firstProgress);

    bool keptMeanwhile = false;
    const OnceWhen during(
        [&] {
            return sortingNow(f) && f.w.showWindow() != first;
        },
        [&] {
            keptMeanwhile = firstAlive && firstAlive->isUnloaded() && !firstAlive->isVisible() && firstProgress
                && !firstProgress->isVisible();
        });
    Form1 *second = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(during.done);
    QVERIFY(keptMeanwhile);
    QVERIFY(!firstAlive);
    QVERIFY(!firstProgress);
    QCOMPARE(f.w.showWindow(), second);
    QVERIFY(second->isVisible());
    QVERIFY(second->Timer1->isActive());
    QVERIFY(f.t.screenSaver.held);
}

void tst_show::stopAndRestartInsideTheTick_data()
{
    QTest::addColumn<int>("yield");

    QTest::newRow("before the load") << int(TickYield::BeforeLoad);
    QTest::newRow("during the load") << int(TickYield::InLoad);
    QTest::newRow("after the load") << int(TickYield::AfterLoad);
}

void tst_show::stopAndRestartInsideTheTick()
{
    QFETCH(int, yield);

    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\a.jpg"), QSize(100, 100)));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.jpg"), QSize(200, 100)));
    Form1 *first = f.launch(QStringLiteral("C:\\pics"));
    const QPointer<Form1> firstAlive(first);

    // Escape, then Start in the control window, both inside one of the running tick's yields: the new show is
    // loaded and started while the old tick is still under way further up the stack.
    Form1 *second = nullptr;
    const OnceWhen inside(
        [&] {
            return isAt(TickYield(yield), first, f.t.mousePointer);
        },
        [&] {
            QTest::keyClick(first, Qt::Key_Escape);
            QVERIFY(f.w.isVisible());
            second = f.launch(QStringLiteral("C:\\pics"));
        });
    first->Timer1_Timer();
    QVERIFY(inside.done);

    QVERIFY(second);
    QVERIFY(second != first);
    QCOMPARE(f.w.showWindow(), second);
    QVERIFY(firstAlive); // kept until its tick has returned
    QVERIFY(firstAlive->isUnloaded());
    QVERIFY(!firstAlive->isVisible());
    QVERIFY(!firstAlive->Timer1->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!firstAlive); // and gone once it has

    // The new show runs from its own first picture, untouched by the rest of the old tick.
    QVERIFY(second->isVisible());
    QVERIFY(second->Timer1->isActive());
    QCOMPARE(second->lblNo->text(), QStringLiteral("#1"));
    QVERIFY(second->Image1->isShown());
    QVERIFY(!f.w.isVisible());
    QVERIFY(f.t.screenSaver.held);
    QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
    second->Timer1_Timer();
    QCOMPARE(second->lblNo->text(), QStringLiteral("#2"));
}

QTEST_MAIN(tst_show)
#include "tst_show.moc"
