#include "catalogue/Form2.h"
#include "control/DriveList.h"
#include "control/FolderList.h"
#include "control/checkValue.h"
#include "control/frmMain.h"
#include "platform/session/SessionEnd.h"
#include "show/Form1.h"
#include "startup/commandLine.h"
#include "support/ControlWindowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QToolTip>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

const QString zeroMessage = QStringLiteral("You must enter a value greater than zero.");

// Writes each named file into a folder of the test drives: pictures by their ending, anything else as a few bytes.
void writeFiles(const TestServices &t, const QString &folder, const QStringList &names)
{
    t.makeFolder(folder);
    for (const QString &name : names) {
        const QString path = folder + u'\\' + name;
        const QString ending = name.section(u'.', -1).toLower();
        if (QStringList{"jpg", "gif", "bmp", "png"}.contains(ending))
            QVERIFY(writePicture(t.host(path), QSize(4, 3)));
        else
            t.writeFile(path);
    }
}

QStringList numbered(const QString &stem, int count, const QString &ending)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(stem + QString::number(i) + ending);
    return names;
}

} // namespace

class tst_controlWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Life cycle
    void secondInstanceIsRefusedWithoutTouchingTheStore();
    void firstInstanceHoldsTheLock();
    void lockHoldsWhateverSitsAtItsPath_data();
    void lockHoldsWhateverSitsAtItsPath();
    void refusedStartBringsTheRunningWindowForward_data();
    void refusedStartBringsTheRunningWindowForward();
    void aboutShowsFourParagraphs();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();
    void signalsEndAsExitDoes_data();
    void signalsEndAsExitDoes();

    // Layout
    void controls_data();
    void controls();
    void windowSizeFollowsTwipsPerPixel_data();
    void windowSizeFollowsTwipsPerPixel();
    void windowIsCentredWithInfoLabelBeforeCensus();
    void windowSharesTheApplicationsIcon();
    void tabOrderStartsAtDelayBox();

    // Folder browser and census
    void census_data();
    void census();
    void subfoldersOptionEnablesStart();
    void jumpBoxFollowsEveryFolderChange();
    void driveWithoutMediumFallsBackToProgramDrive();
    void drivesListedAnewKeepTheChoice();
    void jumpToAnotherDriveEndsOnChosenFolder_data();
    void jumpToAnotherDriveEndsOnChosenFolder();

    // Delay box
    void delayBoxFiltersTyping_data();
    void delayBoxFiltersTyping();
    void delayBoxEditingKeys();
    void delayBoxFiltersPaste_data();
    void delayBoxFiltersPaste();
    void delayBoxNormalisesOnFocusLoss_data();
    void delayBoxNormalisesOnFocusLoss();
    void startRefusesZeroDelay_data();
    void startRefusesZeroDelay();

    // Jump box and launch
    void jumpBox_data();
    void jumpBox();
    void jumpToCurrentFolderRecounts();
    void clickIntoJumpBoxSelectsAll();
    void startLaunchesShow_data();
    void startLaunchesShow();

    // Pop-ups of the control window
    void escapeClosesOpenPopUpOnly_data();
    void escapeClosesOpenPopUpOnly();

    // Check boxes
    void userTogglesOnlyUncheckedAndChecked_data();
    void userTogglesOnlyUncheckedAndChecked();

    // A folder and a show asked for from outside
    void commandLine_data();
    void commandLine();
    void requestedFolder_data();
    void requestedFolder();
    void laterStartHandsItsFolderOver_data();
    void laterStartHandsItsFolderOver();
    void handOverLongerThanAnyPathIsDropped();

    // What assistive tools read
    void accessibleNamesAndRoles_data();
    void accessibleNamesAndRoles();
    void accessibleDescriptionsFollowTheFolderAndThePicture();
};

void tst_controlWindow::initTestCase()
{
    // As in the program: only its own end closes it, never the last window going away.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_controlWindow::secondInstanceIsRefusedWithoutTouchingTheStore()
{
    TestServices t;
    t.makeFolder(QStringLiteral("D:\\seed"));
    t.settings.write(
        QStringLiteral("ZelViredIdo"), QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("D:\\seed"));
    t.settings.write(
        QStringLiteral("ZelViredIdo"), QStringLiteral("StartUp"), QStringLiteral("Interval"), QStringLiteral("9"));
    const QString storeFile = t.settings.filePath(QStringLiteral("ZelViredIdo"));
    QFile before(storeFile);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();
    const QDateTime modified = QFileInfo(storeFile).lastModified();

    platform::InstanceLock original(t.root.filePath(QStringLiteral("zel.lock")));
    QVERIFY(!original.previousInstanceRunning());

    int endsWhileBoxOpen = -1;
    t.messageBoxes.onShow = [&](const RecordingMessageBoxes::Message &) {
        endsWhileBoxOpen = t.programEnd.ends;
    };
    frmMain w(t.services);
    w.Form_Load();

    QCOMPARE(t.messageBoxes.messages.size(), 1);
    const RecordingMessageBoxes::Message &box = t.messageBoxes.messages.first();
    QCOMPARE(box.text,
        QStringLiteral("Duplicate instances of this application will not run properly.\r\n"
                       "Please close the original before running another.\r\n\n"
                       "If the application has stopped responding use [CTRL] + [ALT] + [DELETE] to end it."));
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, platform::MessageIcon::None);
    QCOMPARE(endsWhileBoxOpen, 0);
    QCOMPARE(t.programEnd.ends, 1);

    // Nothing restored, nothing counted, nothing shown, nothing written.
    QVERIFY(!w.isVisible());
    QVERIFY(w.Dir1->path() != QStringLiteral("D:\\seed"));
    QCOMPARE(w.Text1->text(), QString());
    QCOMPARE(w.lblInfo->text(), QStringLiteral("Label2"));
    QFile after(storeFile);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), stored);
    QCOMPARE(QFileInfo(storeFile).lastModified(), modified);
}

void tst_controlWindow::firstInstanceHoldsTheLock()
{
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(t.messageBoxes.messages.isEmpty());
    QCOMPARE(t.programEnd.ends, 0);
    QVERIFY(w.isVisible());

    platform::InstanceLock later(t.root.filePath(QStringLiteral("zel.lock")));
    QVERIFY(later.previousInstanceRunning());
}

void tst_controlWindow::lockHoldsWhateverSitsAtItsPath_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a folder elsewhere") << "link";
    QTest::newRow("a link that leads nowhere") << "dangling";
    QTest::newRow("a socket") << "socket";
    QTest::newRow("a file nobody may open") << "locked file";
}

// Nothing a user (or anything else) puts where a lock file would be lets a second instance run beside the first.
void tst_controlWindow::lockHoldsWhateverSitsAtItsPath()
{
    QFETCH(QString, what);
    TestServices t;
    const QString path = t.root.filePath(QStringLiteral("zel.lock"));
    const QByteArray host = QFile::encodeName(path);
    if (what == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (what == u"fifo") {
        QCOMPARE(::mkfifo(host.constData(), 0600), 0);
    } else if (what == u"link") {
        QVERIFY(QDir().mkpath(t.root.filePath(QStringLiteral("elsewhere"))));
        QCOMPARE(::symlink("elsewhere", host.constData()), 0);
    } else if (what == u"dangling") {
        QCOMPARE(::symlink("/nonexistent/folder/zel.lock", host.constData()), 0);
    } else if (what == u"socket") {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(host.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, host.constData(), size_t(host.size()));
        QCOMPARE(::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(s);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(host.constData(), 0), 0);
    }
    struct stat before {
    };
    QCOMPARE(::lstat(host.constData(), &before), 0);

    frmMain first(t.services);
    first.Form_Load();
    QVERIFY(t.messageBoxes.messages.isEmpty());
    QVERIFY(first.isVisible());
    platform::InstanceLock second(path);
    QVERIFY(second.previousInstanceRunning());
    first.close();
    QCOMPARE(t.programEnd.ends, 1);

    // What sat there is left as it was.
    struct stat after {
    };
    QCOMPARE(::lstat(host.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
}

void tst_controlWindow::refusedStartBringsTheRunningWindowForward_data()
{
    QTest::addColumn<bool>("showRuns");
    QTest::newRow("the control window") << false;
    QTest::newRow("the show window while a show runs") << true;
}

// A second start is refused with its message; after OK, the running instance's window comes forward.
void tst_controlWindow::refusedStartBringsTheRunningWindowForward()
{
    QFETCH(bool, showRuns);
    ControlWindowFixture launcher;
    TestServices &t = launcher.t;
    frmMain &first = launcher.w;
    const QString folder = QStringLiteral("D:\\show");
    writeFiles(t, folder, {"only.jpg"});
    QWidget *expected = &first;
    if (showRuns) {
        launcher.start(folder, 0);
        QVERIFY(launcher.showRunning());
        expected = first.showWindow();
    }
    // The user has gone on to another window.
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(activate(other));

    // The refused start: services of its own, with the same lock.
    TestServices later;
    platform::InstanceLock sameLock(t.root.filePath(QStringLiteral("zel.lock")));
    platform::Services services{later.fileSystem,
        later.settings,
        sameLock,
        later.messageBoxes,
        later.mousePointer,
        later.yield,
        later.clock,
        later.random,
        later.screen,
        later.programEnd,
        later.screenSaver};
    bool forwardWhileBoxOpen = false;
    later.messageBoxes.onShow = [&](const RecordingMessageBoxes::Message &) {
        QCoreApplication::processEvents();
        forwardWhileBoxOpen = QApplication::activeWindow() != &other;
    };
    frmMain second(services);
    second.Form_Load();
    QCOMPARE(later.messageBoxes.messages.size(), 1);
    QCOMPARE(later.programEnd.ends, 1);
    QVERIFY(!second.isVisible());

    QTRY_COMPARE(QApplication::activeWindow(), expected);
    QVERIFY(!forwardWhileBoxOpen); // only after OK
    QVERIFY(t.messageBoxes.messages.isEmpty());
    if (showRuns) {
        QVERIFY(!first.isVisible());
        first.showWindow()->Form_DblClick();
        QTRY_VERIFY(first.isVisible());
    }
    QCOMPARE(t.programEnd.ends, 0);
}

void tst_controlWindow::aboutShowsFourParagraphs()
{
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QTest::mouseClick(w.Command1, Qt::LeftButton);

    QCOMPARE(t.messageBoxes.messages.size(), 1);
    const RecordingMessageBoxes::Message &box = t.messageBoxes.messages.first();
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, platform::MessageIcon::None);
    const QStringList paragraphs = box.text.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(paragraphs.size(), 4);
    for (const QString &paragraph : paragraphs) {
        QVERIFY2(!paragraph.trimmed().isEmpty(), qPrintable(box.text));
        QVERIFY2(!paragraph.contains(u'\r') && !paragraph.contains(u'\n'), qPrintable(paragraph));
    }
    QVERIFY(paragraphs[0].contains(QStringLiteral("Zel Slideshow")));
    QVERIFY(paragraphs[2].contains(QStringLiteral("e-mail")));
    QCOMPARE(paragraphs[3], QStringLiteral("Thank you for downloading and using Zel Slideshow!"));
    // No real person or address: any e-mail or web address lies in a domain reserved for examples.
    const QRegularExpression address(QStringLiteral("[\\w.+-]+@([\\w-]+\\.)+(\\w+)|https?://([\\w-]+\\.)+(\\w+)"));
    for (auto match = address.globalMatch(box.text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString topLevel = found.captured(2).isEmpty() ? found.captured(4) : found.captured(2);
        QVERIFY2(QStringList({"example", "invalid", "test"}).contains(topLevel), qPrintable(found.captured()));
    }

    // Closing the box leaves everything as it was.
    QVERIFY(w.isVisible());
    QCOMPARE(t.programEnd.ends, 0);
}

void tst_controlWindow::exitEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button clicked") << "click";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Alt+X") << "alt+x";
    QTest::newRow("close button of the window") << "close";
}

void tst_controlWindow::exitEndsTheProgram()
{
    QFETCH(QString, how);
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(activate(w));
    QCOMPARE(focusName(), QStringLiteral("Text1"));

    if (how == u"click") {
        QTest::mouseClick(w.cmdEnd, Qt::LeftButton);
    } else if (how == u"escape") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (how == u"alt+x") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    } else {
        // What the window manager sends for the title bar's close button.
        QCloseEvent close;
        QCoreApplication::sendEvent(w.windowHandle(), &close);
    }
    QTRY_COMPARE(t.programEnd.ends, 1);
    QVERIFY(!w.isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(t.programEnd.ends, 1);
    QVERIFY(t.messageBoxes.messages.isEmpty());
}

void tst_controlWindow::signalsEndAsExitDoes_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("remember");
    QTest::addColumn<bool>("showRuns");

    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << 1 << false;
    QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << 1 << false;
    QTest::newRow("SIGINT") << QList<int>{SIGINT} << 1 << false;
    QTest::newRow("SIGTERM, Remember Settings unchecked") << QList<int>{SIGTERM} << 0 << false;
    QTest::newRow("SIGTERM during a show") << QList<int>{SIGTERM} << 1 << true;
    QTest::newRow("a second signal while ending") << QList<int>{SIGTERM, SIGINT} << 1 << false;
}

// The system or the session ending the program is Exit: the settings are saved when "Remember Settings" is checked,
// the screen saver is given back, and the program ends once.
void tst_controlWindow::signalsEndAsExitDoes()
{
    QFETCH(QList<int>, sent);
    QFETCH(int, remember);
    QFETCH(bool, showRuns);
    ControlWindowFixture launcher;
    TestServices &t = launcher.t;
    frmMain &w = launcher.w;
    const QString folder = QStringLiteral("D:\\show");
    writeFiles(t, folder, {"only.jpg"});
    platform::SessionEnd sessionEnd;
    connect(&sessionEnd, &platform::SessionEnd::endRequested, &w, &frmMain::cmdEnd_Click); // as the program does
    w.Dir1->setPath(folder);
    w.Text1->setText(QStringLiteral("0.25"));
    setCheckValue(w.chkRemember, remember);
    if (showRuns) {
        launcher.start(folder, 0, QStringLiteral("0.25"));
        QVERIFY(launcher.showRunning());
        QVERIFY(t.screenSaver.held);
        QVERIFY(!w.isVisible());
    }

    for (int number : sent)
        QCOMPARE(::raise(number), 0);
    QTRY_COMPARE(t.programEnd.ends, 1);
    QCoreApplication::processEvents();
    QCOMPARE(t.programEnd.ends, 1);
    QVERIFY(!t.screenSaver.held);
    QVERIFY(t.messageBoxes.messages.isEmpty());
    const QString interval =
        t.settings.read(QStringLiteral("ZelViredIdo"), QStringLiteral("StartUp"), QStringLiteral("Interval"));
    QCOMPARE(interval, remember == 1 ? QStringLiteral("0.25") : QString());
    if (remember == 1)
        QCOMPARE(
            t.settings.read(QStringLiteral("ZelViredIdo"), QStringLiteral("StartUp"), QStringLiteral("Path")), folder);
}

void tst_controlWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QRect>("pixels");

    // Designed in twips; at 15 twips per pixel, rounded to the nearest pixel.
    QTest::newRow("txtJump") << "txtJump"
                             << ""
                             << "Jump Straight to a Directory" << QRect(8, 6, 305, 19);
    QTest::newRow("Drive1") << "Drive1"
                            << ""
                            << "" << QRect(8, 24, 305, 21);
    QTest::newRow("Dir1") << "Dir1"
                          << ""
                          << "" << QRect(8, 48, 313, 216);
    QTest::newRow("Label1") << "Label1"
                            << "Delay (in Seconds)"
                            << "" << QRect(16, 272, 97, 17);
    QTest::newRow("Text1") << "Text1"
                           << ""
                           << "" << QRect(16, 288, 89, 19);
    QTest::newRow("cmdForget") << "cmdForget"
                               << "Forget Settings"
                               << "Delete Settings" << QRect(152, 272, 81, 25);
    QTest::newRow("cmdSave") << "cmdSave"
                             << "Save Settings"
                             << "Save Settings" << QRect(240, 272, 81, 25);
    QTest::newRow("cmdBegin") << "cmdBegin"
                              << "&Start Show"
                              << "Begin Slide Show" << QRect(152, 304, 81, 33);
    QTest::newRow("cmdEnd") << "cmdEnd"
                            << "E&xit"
                            << "Exit" << QRect(240, 304, 81, 33);
    QTest::newRow("chkRandom") << "chkRandom"
                               << "Randomize Images"
                               << "" << QRect(8, 312, 121, 25);
    QTest::newRow("chkRemember") << "chkRemember"
                                 << "Remember Settings"
                                 << "Check to remember current directory" << QRect(8, 336, 121, 25);
    QTest::newRow("Command1") << "Command1"
                              << "About"
                              << "" << QRect(216, 344, 41, 17);
    QTest::newRow("chkShowFile") << "chkShowFile"
                                 << "Show Filename"
                                 << "" << QRect(8, 360, 121, 25);
    QTest::newRow("lblInfo") << "lblInfo"
                             << "Label2"
                             << "" << QRect(152, 368, 169, 73);
    QTest::newRow("chkShowNum") << "chkShowNum"
                                << "Show File Number"
                                << "" << QRect(8, 384, 121, 25);
    QTest::newRow("chkShowHelp") << "chkShowHelp"
                                 << "Show Help"
                                 << "" << QRect(8, 408, 121, 25);
    QTest::newRow("chkSubDirs") << "chkSubDirs"
                                << "Use Subdirectories"
                                << "" << QRect(8, 432, 121, 25);
}

void tst_controlWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(QRect, pixels);

    TestServices t;
    frmMain w(t.services);
    auto *control = w.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), &w);
    QCOMPARE(control->property("text").toString(), caption);
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(control->geometry(), pixels);
    QVERIFY(control->isVisibleTo(&w));
}

void tst_controlWindow::windowSizeFollowsTwipsPerPixel_data()
{
    QTest::addColumn<float>("twipsPerPixel");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("delayBox");
    QTest::newRow("96 dpi") << 15.0f << QSize(326, 457) << QRect(16, 288, 89, 19);
    QTest::newRow("120 dpi, rounded to the nearest pixel") << 12.0f << QSize(408, 571) << QRect(20, 360, 111, 24);
}

void tst_controlWindow::windowSizeFollowsTwipsPerPixel()
{
    QFETCH(float, twipsPerPixel);
    QFETCH(QSize, client);
    QFETCH(QRect, delayBox);
    TestServices t;
    t.screen.twipsPerPixel = twipsPerPixel;
    frmMain w(t.services);
    QCOMPARE(w.windowTitle(), QStringLiteral("Zel Slideshow"));
    QCOMPARE(w.size(), client);
    // The border is fixed: the user cannot resize the window.
    QCOMPARE(w.minimumSize(), client);
    QCOMPARE(w.maximumSize(), client);
    QCOMPARE(w.Text1->geometry(), delayBox);
}

void tst_controlWindow::windowIsCentredWithInfoLabelBeforeCensus()
{
    TestServices t;
    frmMain w(t.services);
    QCOMPARE(w.lblInfo->text(), QStringLiteral("Label2"));
    QVERIFY(w.lblInfo->autoFillBackground());
    QCOMPARE(w.lblInfo->palette().color(QPalette::Window), QColor(255, 255, 192));
    QVERIFY(!w.windowIcon().isNull());

    w.Form_Load();
    // The whole window, frame included, sits in the middle of the screen.
    const QPoint offCentre = w.frameGeometry().center() - t.screen.area.center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    QVERIFY(w.lblInfo->text() != QStringLiteral("Label2"));
}

// The icon is decoded once for the program: the window shows the application's, not a copy of its own.
void tst_controlWindow::windowSharesTheApplicationsIcon()
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    TestServices t;
    frmMain w(t.services);
    const qint64 shown = w.windowIcon().cacheKey();
    const qint64 application = QApplication::windowIcon().cacheKey();
    QApplication::setWindowIcon(QIcon());
    QCOMPARE(shown, application);
}

void tst_controlWindow::tabOrderStartsAtDelayBox()
{
    TestServices t;
    writeFiles(t, QStringLiteral("C:\\"), {"one.jpg"}); // so that Start is enabled and takes part
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(w.cmdBegin->isEnabled());
    QVERIFY(activate(w));
    QCOMPARE(focusName(), QStringLiteral("Text1"));

    const QStringList expected{"txtJump",
        "Drive1",
        "Dir1",
        "cmdBegin",
        "cmdEnd",
        "chkRemember",
        "cmdForget",
        "cmdSave",
        "chkRandom",
        "chkShowFile",
        "chkShowNum",
        "chkShowHelp",
        "Command1",
        "chkSubDirs",
        "Text1"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(focusName());
    }
    QCOMPARE(visited, expected);
}

void tst_controlWindow::census_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("startEnabled");

    QTest::newRow("3 GIF, 12 JPEG, no BMP") << numbered("anim", 3, ".gif") + numbered("photo", 12, ".jpg")
                                            << "3 - GIF\r\n12 - JPEG\r\n0 - BMP\r\n\r\n15 Images" << true;
    QTest::newRow("one picture among files that do not count")
        << QStringList{"c.Jpg", ".hidden.jpg", "x.png", "notes.txt", "sub\\inner.jpg", "folder.gif\\deep.gif"}
        << "0 - GIF\r\n1 - JPEG\r\n0 - BMP\r\n\r\n1 Images" << true;
    QTest::newRow("either case of the ending, each file once")
        << QStringList{"a.bmp", "B.BMP", "c.Bmp", "d.GIF", "e.JPG"} << censusText(1, 1, 3) << true;
    QTest::newRow("no picture") << QStringList{"readme.txt", "x.png", "y.jpeg"} << censusText(0, 0, 0) << false;
    QTest::newRow("empty folder") << QStringList{} << censusText(0, 0, 0) << false;
}

void tst_controlWindow::census()
{
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QFETCH(bool, startEnabled);
    TestServices t;
    const QString folder = QStringLiteral("D:\\pictures");
    t.makeFolder(folder);
    for (const QString &file : files) {
        const QString name = file.section(u'\\', -1);
        const QString sub = file.section(u'\\', 0, -2);
        writeFiles(t, sub.isEmpty() ? folder : folder + u'\\' + sub, {name});
    }
    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(folder);

    QCOMPARE(w.Dir1->path(), folder);
    QCOMPARE(w.lblInfo->text(), text);
    QCOMPARE(w.cmdBegin->isEnabled(), startEnabled);
    QVERIFY(t.messageBoxes.messages.isEmpty());
}

void tst_controlWindow::subfoldersOptionEnablesStart()
{
    TestServices t;
    writeFiles(t, QStringLiteral("D:\\albums\\summer"), {"beach.jpg"});
    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(QStringLiteral("D:\\albums"));
    QCOMPARE(checkValue(w.chkSubDirs), 0);
    QCOMPARE(w.lblInfo->text(), censusText(0, 0, 0));
    QVERIFY(!w.cmdBegin->isEnabled());

    // The indicator sits at the left edge; a click there is what a user does.
    const QPoint indicator(6, w.chkSubDirs->height() / 2);
    QTest::mouseClick(w.chkSubDirs, Qt::LeftButton, {}, indicator);
    QCOMPARE(checkValue(w.chkSubDirs), 1);
    QVERIFY(w.cmdBegin->isEnabled());
    QCOMPARE(w.lblInfo->text(), censusText(0, 0, 0)); // the label never counts subfolders

    QTest::mouseClick(w.chkSubDirs, Qt::LeftButton, {}, indicator);
    QCOMPARE(checkValue(w.chkSubDirs), 0);
    QVERIFY(!w.cmdBegin->isEnabled());
    QCOMPARE(w.lblInfo->text(), censusText(0, 0, 0));
}

void tst_controlWindow::jumpBoxFollowsEveryFolderChange()
{
    TestServices t;
    t.makeFolder(QStringLiteral("C:\\a\\b"));
    writeFiles(t, QStringLiteral("D:\\"), {"d.gif"});
    frmMain w(t.services);
    w.Form_Load();
    QCOMPARE(w.txtJump->text(), w.Dir1->path());

    w.Dir1->setPath(QStringLiteral("C:\\a"));
    QCOMPARE(w.txtJump->text(), QStringLiteral("C:\\a"));

    // Opening a listed folder with a double click.
    QListWidgetItem *item = folderItem(*w.Dir1, QStringLiteral("b"));
    QVERIFY(item);
    const QPoint at = w.Dir1->viewport()->mapTo(&w, w.Dir1->visualItemRect(item).center());
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(w.Dir1->path(), QStringLiteral("C:\\a\\b"));
    QCOMPARE(w.txtJump->text(), QStringLiteral("C:\\a\\b"));

    // Picking another drive.
    QTest::keyClick(w.Drive1, Qt::Key_D);
    QCOMPARE(w.Drive1->drive(), QChar(u'D'));
    QCOMPARE(w.Dir1->path(), QStringLiteral("D:\\"));
    QCOMPARE(w.txtJump->text(), QStringLiteral("D:\\"));
    QCOMPARE(w.lblInfo->text(), censusText(1, 0, 0));

    // Back on C: (the entry above), the drive's last folder comes back.
    QTest::keyClick(w.Drive1, Qt::Key_Up);
    QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\a\\b"));
    QCOMPARE(w.txtJump->text(), QStringLiteral("C:\\a\\b"));
    QVERIFY(t.messageBoxes.messages.isEmpty());
}

void tst_controlWindow::driveWithoutMediumFallsBackToProgramDrive()
{
    TestServices t;
    writeFiles(t, QStringLiteral("C:\\"), {"one.jpg", "two.jpg"});
    t.makeFolder(QStringLiteral("D:\\empty"));
    frmMain w(t.services);
    w.Form_Load();
    QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\"));
    w.Dir1->setPath(QStringLiteral("D:\\empty"));
    QCOMPARE(w.lblInfo->text(), censusText(0, 0, 0));

    QTest::keyClick(w.Drive1, Qt::Key_E);

    QVERIFY(t.messageBoxes.messages.isEmpty());
    QCOMPARE(w.Drive1->drive(), QChar(u'C'));
    QCOMPARE(w.Drive1->currentText(), QStringLiteral("c: [/]"));
    QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\"));
    QCOMPARE(w.txtJump->text(), QStringLiteral("C:\\"));
    QCOMPARE(w.lblInfo->text(), censusText(0, 2, 0));
    QVERIFY(w.cmdBegin->isEnabled());
}

void tst_controlWindow::drivesListedAnewKeepTheChoice()
{
    TestServices t;
    t.makeFolder(QStringLiteral("D:\\photos"));
    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(QStringLiteral("D:\\photos"));
    QSignalSpy changes(w.Drive1, &QComboBox::currentIndexChanged);

    w.Drive1->refresh(); // as opening the list does

    QCOMPARE(w.Drive1->count(), 3);
    QCOMPARE(w.Drive1->currentText(), QStringLiteral("d: [CARD]"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(w.Dir1->path(), QStringLiteral("D:\\photos"));
}

void tst_controlWindow::jumpToAnotherDriveEndsOnChosenFolder_data()
{
    QTest::addColumn<bool>("visitedDriveBefore");
    QTest::newRow("drive never opened") << false;
    QTest::newRow("drive opened before at its root") << true;
}

void tst_controlWindow::jumpToAnotherDriveEndsOnChosenFolder()
{
    QFETCH(bool, visitedDriveBefore);
    TestServices t;
    writeFiles(t, QStringLiteral("D:\\deep\\pics"), {"p.bmp"});
    frmMain w(t.services);
    w.Form_Load();
    if (visitedDriveBefore) {
        w.Dir1->setPath(QStringLiteral("D:\\"));
        w.Dir1->setPath(QStringLiteral("C:\\"));
        QCOMPARE(w.Drive1->drive(), QChar(u'C'));
    }
    QVERIFY(activate(w));

    w.txtJump->setFocus();
    QTRY_COMPARE(w.txtJump->selectedText(), w.txtJump->text());
    QTest::keyClicks(w.txtJump, QStringLiteral("D:\\deep\\pics"));
    QTest::keyClick(w.txtJump, Qt::Key_Return);

    QCOMPARE(w.Dir1->path(), QStringLiteral("D:\\deep\\pics"));
    QCOMPARE(w.Drive1->drive(), QChar(u'D'));
    QCOMPARE(w.txtJump->text(), QStringLiteral("D:\\deep\\pics"));
    QCOMPARE(w.lblInfo->text(), censusText(0, 0, 1));
    QCOMPARE(focusName(), QStringLiteral("cmdBegin"));
}

void tst_controlWindow::delayBoxFiltersTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "a1b2Z"
                             << "12";
    QTest::newRow("exponent letter") << "1e3"
                                     << "13";
    QTest::newRow("minus sign") << "-3"
                                << "3";
    QTest::newRow("plus sign") << "+3"
                               << "3";
    QTest::newRow("comma") << "1,5"
                           << "15";
    QTest::newRow("space") << " 1 5"
                           << "15";
    QTest::newRow("digits and point") << "2.5"
                                      << "2.5";
    QTest::newRow("backspace") << "123\b"
                               << "12";
    QTest::newRow("at most five characters") << "1234567"
                                             << "12345";
    QTest::newRow("at most five, points included") << "1.2.3.4"
                                                   << "1.2.3";
}

void tst_controlWindow::delayBoxFiltersTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    w.Text1->clear();
    QTest::keyClicks(w.Text1, typed);
    QCOMPARE(w.Text1->text(), text);
}

// Delete brings the character 127 with it on X11: an editing key, not a typed character to refuse.
void tst_controlWindow::delayBoxEditingKeys()
{
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    w.Text1->setText(QStringLiteral("123"));
    w.Text1->setCursorPosition(0);
    QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(w.Text1, &deleteKey);
    QCOMPARE(w.Text1->text(), QStringLiteral("23"));
    QTest::keyClick(w.Text1, Qt::Key_End);
    QTest::keyClick(w.Text1, Qt::Key_Backspace);
    QCOMPARE(w.Text1->text(), QStringLiteral("2"));
}

void tst_controlWindow::delayBoxFiltersPaste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter and digit refused") << "a1"
                                              << "7";
    QTest::newRow("minus refused") << "-1"
                                   << "7";
    QTest::newRow("too long refused") << "12345"
                                      << "7";
    QTest::newRow("digits of another script refused") << QString::fromUtf8("\u0663\u06f5") << "7";
    QTest::newRow("digits and point taken") << "2.5"
                                            << "72.5";
}

void tst_controlWindow::delayBoxFiltersPaste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(activate(w));
    w.Text1->setFocus();
    w.Text1->clear();
    QTest::keyClicks(w.Text1, QStringLiteral("7"));
    QGuiApplication::clipboard()->setText(clipboard);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QTest::keyClick(w.Text1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.Text1->text(), text);
}

void tst_controlWindow::delayBoxNormalisesOnFocusLoss_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("leading zeros") << "007"
                                   << "7";
    QTest::newRow("trailing zero") << "2.50"
                                   << "2.5";
    QTest::newRow("no digit before the point") << ".5"
                                               << "0.5";
    QTest::newRow("point without fraction") << "3."
                                            << "3";
    QTest::newRow("second point ends the number") << "1.2.3"
                                                  << "1.2";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("lone point") << "."
                                << "0";
    QTest::newRow("zero with fraction") << "0.0"
                                        << "0";
    QTest::newRow("zeros around a fraction") << "00.10"
                                             << "0.1";
    QTest::newRow("already plain") << "10"
                                   << "10";
}

void tst_controlWindow::delayBoxNormalisesOnFocusLoss()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(activate(w));
    QCOMPARE(focusName(), QStringLiteral("Text1"));
    w.Text1->clear();
    QTest::keyClicks(w.Text1, typed);
    QCOMPARE(w.Text1->text(), typed);

    QTest::keyClick(w.Text1, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("txtJump"));
    QCOMPARE(w.Text1->text(), text);
}

void tst_controlWindow::startRefusesZeroDelay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("0") << "0";
    QTest::newRow("0.0") << "0.0";
    QTest::newRow("empty") << "";
    QTest::newRow("lone point") << ".";
}

void tst_controlWindow::startRefusesZeroDelay()
{
    QFETCH(QString, typed);
    TestServices t;
    writeFiles(t, QStringLiteral("C:\\"), {"one.jpg"});
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(activate(w));
    w.Text1->clear();
    QTest::keyClicks(w.Text1, typed);

    bool shownWhileBoxOpen = false;
    t.messageBoxes.onShow = [&](const RecordingMessageBoxes::Message &) {
        shownWhileBoxOpen = w.isVisible();
    };
    QTest::mouseClick(w.cmdBegin, Qt::LeftButton);

    QCOMPARE(t.messageBoxes.messages.size(), 1);
    QCOMPARE(t.messageBoxes.messages.first().text, zeroMessage);
    QCOMPARE(t.messageBoxes.messages.first().title, QStringLiteral("Zero"));
    QCOMPARE(t.messageBoxes.messages.first().icon, platform::MessageIcon::None);
    QVERIFY(shownWhileBoxOpen);

    // Leaving the box for the button wrote it back as 0; it comes back focused and selected for retyping.
    QCOMPARE(w.Text1->text(), QStringLiteral("0"));
    QCOMPARE(focusName(), QStringLiteral("Text1"));
    QCOMPARE(w.Text1->selectedText(), QStringLiteral("0"));
    QVERIFY(w.isVisible());
    QVERIFY(!w.showWindow());
    QVERIFY(!w.progressWindow());
    QCOMPARE(t.programEnd.ends, 0);
}

void tst_controlWindow::jumpBox_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("typedAsHostPath");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("focusAfter");

    const QString start = QStringLiteral("C:\\start");
    QTest::newRow("Enter: folder with pictures") << "enter"
                                                 << "D:\\pics" << false << "D:\\pics" << 2 << "cmdBegin";
    QTest::newRow("Enter: lower case drive, dots") << "enter"
                                                   << "d:\\pics\\x\\.." << false << "D:\\pics" << 2 << "cmdBegin";
    QTest::newRow("Enter: folder without pictures") << "enter"
                                                    << "D:\\empty" << false << "D:\\empty" << 0 << "txtJump";
    QTest::newRow("Enter: host path") << "enter"
                                      << "D:\\pics" << true << "D:\\pics" << 2 << "cmdBegin";
    QTest::newRow("Enter: host path outside every drive") << "enter"
                                                          << "/not/a/drive/here" << false << start << 1 << "txtJump";
    QTest::newRow("Enter: missing folder") << "enter"
                                           << "D:\\missing" << false << start << 1 << "txtJump";
    QTest::newRow("Enter: unknown drive") << "enter"
                                          << "Q:\\pics" << false << start << 1 << "txtJump";
    QTest::newRow("Enter: drive without medium") << "enter"
                                                 << "E:\\" << false << start << 1 << "txtJump";
    QTest::newRow("Enter: not a path") << "enter"
                                       << "pictures" << false << start << 1 << "txtJump";
    QTest::newRow("Enter: empty") << "enter"
                                  << "" << false << start << 1 << "txtJump";
    QTest::newRow("leaving: folder with pictures") << "tab"
                                                   << "D:\\pics" << false << "D:\\pics" << 2 << "Drive1";
    QTest::newRow("leaving: host path") << "tab"
                                        << "D:\\empty" << true << "D:\\empty" << 0 << "Drive1";
    QTest::newRow("leaving: missing folder") << "tab"
                                             << "C:\\start\\gone" << false << start << 1 << "Drive1";
    QTest::newRow("leaving: unknown drive") << "tab"
                                            << "Q:\\" << false << start << 1 << "Drive1";
}

void tst_controlWindow::jumpBox()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, typedAsHostPath);
    QFETCH(QString, folder);
    QFETCH(int, pictures);
    QFETCH(QString, focusAfter);

    TestServices t;
    writeFiles(t, QStringLiteral("C:\\start"), {"s.gif"});
    writeFiles(t, QStringLiteral("D:\\pics"), {"p1.jpg", "p2.jpg"});
    t.makeFolder(QStringLiteral("D:\\empty"));
    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(QStringLiteral("C:\\start"));
    const QString startCensus = w.lblInfo->text();
    QVERIFY(activate(w));

    w.txtJump->setFocus();
    QTRY_COMPARE(w.txtJump->selectedText(), QStringLiteral("C:\\start"));
    QTest::keyClick(w.txtJump, Qt::Key_Delete);
    QTest::keyClicks(w.txtJump, typedAsHostPath ? t.host(typed) : typed);
    QTest::keyClick(w.txtJump, key == u"enter" ? Qt::Key_Return : Qt::Key_Tab);

    QCOMPARE(w.Dir1->path(), folder);
    QCOMPARE(w.txtJump->text(), folder);
    QCOMPARE(w.Drive1->drive(), folder[0]);
    QVERIFY2(
        w.lblInfo->text().endsWith(QStringLiteral("\r\n\r\n%1 Images").arg(pictures)), qPrintable(w.lblInfo->text()));
    if (folder == u"C:\\start")
        QCOMPARE(w.lblInfo->text(), startCensus);
    QCOMPARE(w.cmdBegin->isEnabled(), pictures > 0);
    QCOMPARE(focusName(), focusAfter);
    QVERIFY(t.messageBoxes.messages.isEmpty());
    QVERIFY(!w.showWindow());
}

void tst_controlWindow::jumpToCurrentFolderRecounts()
{
    TestServices t;
    t.makeFolder(QStringLiteral("D:\\growing"));
    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(QStringLiteral("D:\\growing"));
    QVERIFY(!w.cmdBegin->isEnabled());
    QVERIFY(activate(w));

    // A picture arrives; Enter on the unchanged path counts again although the folder list did not move.
    writeFiles(t, QStringLiteral("D:\\growing"), {"new.jpg"});
    w.txtJump->setFocus();
    QTest::keyClick(w.txtJump, Qt::Key_Return);
    QCOMPARE(w.lblInfo->text(), censusText(0, 1, 0));
    QVERIFY(w.cmdBegin->isEnabled());
    QCOMPARE(focusName(), QStringLiteral("cmdBegin"));
}

void tst_controlWindow::clickIntoJumpBoxSelectsAll()
{
    TestServices t;
    t.makeFolder(QStringLiteral("D:\\some\\folder"));
    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(QStringLiteral("D:\\some\\folder"));
    QVERIFY(activate(w));
    QCOMPARE(focusName(), QStringLiteral("Text1"));

    // A click in the middle of the text would place the cursor there; the box selects all of it instead.
    QTest::mouseClick(w.txtJump, Qt::LeftButton, {}, w.txtJump->rect().center());
    QCOMPARE(focusName(), QStringLiteral("txtJump"));
    QTRY_COMPARE(w.txtJump->selectedText(), QStringLiteral("D:\\some\\folder"));
    QTest::keyClicks(w.txtJump, QStringLiteral("C:\\"));
    QCOMPARE(w.txtJump->text(), QStringLiteral("C:\\"));
}

void tst_controlWindow::startLaunchesShow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("delay");
    QTest::newRow("Alt+S") << "alt+s"
                           << "0.5";
    QTest::newRow("Enter in the jump box, then Enter on Start") << "enter"
                                                                << "2";
}

void tst_controlWindow::startLaunchesShow()
{
    QFETCH(QString, how);
    QFETCH(QString, delay);
    ControlWindowFixture launcher;
    TestServices &t = launcher.t;
    frmMain &w = launcher.w;
    const QString folder = QStringLiteral("D:\\show");
    t.makeFolder(folder);
    QVERIFY(writePicture(t.host(folder + QStringLiteral("\\only.jpg")), QSize(40, 30)));
    QVERIFY(activate(w));
    w.Text1->clear();
    QTest::keyClicks(w.Text1, delay);

    if (how == u"alt+s") {
        w.Dir1->setPath(folder);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    } else {
        w.txtJump->setFocus();
        QTRY_VERIFY(w.txtJump->hasSelectedText());
        QTest::keyClicks(w.txtJump, folder);
        QTest::keyClick(w.txtJump, Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("cmdBegin"));
        QVERIFY(!w.showWindow());
        QTest::keyClick(w.cmdBegin, Qt::Key_Return);
    }
    QTRY_VERIFY(w.showWindow());
    QVERIFY(!w.isVisible());
    QVERIFY(t.messageBoxes.messages.isEmpty());
    QCOMPARE(w.Text1->text(), delay);

    w.showWindow()->Form_DblClick();
    QTRY_VERIFY(w.isVisible());
    QCOMPARE(t.programEnd.ends, 0);
}

void tst_controlWindow::escapeClosesOpenPopUpOnly_data()
{
    QTest::addColumn<QString>("popUp");
    QTest::newRow("drive drop-down opened by code") << "drop-down";
    QTest::newRow("drive drop-down opened by Alt+Down") << "alt+down";
    QTest::newRow("tool tip of Exit") << "tool tip";
    QTest::newRow("context menu of the jump box") << "jump menu";
    QTest::newRow("context menu of the delay box") << "delay menu";
}

// An open pop-up takes Escape to close itself; only the next Escape ends the program. The keys go where the window
// system sends them: to the window that has the keyboard focus, which a pop-up never takes from it.
void tst_controlWindow::escapeClosesOpenPopUpOnly()
{
    QFETCH(QString, popUp);
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(activate(w));

    const auto isOpen = [&] {
        return popUp == u"tool tip" ? QToolTip::isVisible() : QApplication::activePopupWidget() != nullptr;
    };
    if (popUp == u"drop-down") {
        static_cast<QComboBox *>(w.Drive1)->showPopup();
    } else if (popUp == u"alt+down") {
        w.Drive1->setFocus();
        QTest::keyClick(w.windowHandle(), Qt::Key_Down, Qt::AltModifier);
    } else if (popUp == u"tool tip") {
        QToolTip::showText(w.cmdEnd->mapToGlobal(w.cmdEnd->rect().center()), w.cmdEnd->toolTip(), w.cmdEnd);
    } else {
        QLineEdit *box = popUp == u"jump menu" ? w.txtJump : w.Text1;
        box->setFocus();
        QContextMenuEvent menu(
            QContextMenuEvent::Keyboard, box->rect().center(), box->mapToGlobal(box->rect().center()));
        QCoreApplication::sendEvent(box, &menu);
    }
    QTRY_VERIFY(isOpen());

    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!isOpen());
    QCoreApplication::processEvents();
    QCOMPARE(t.programEnd.ends, 0);
    QVERIFY(w.isVisible());
    QVERIFY(t.messageBoxes.messages.isEmpty());

    // Nothing is open any more: Escape is Exit again. (The offscreen platform may leave the focus with a pop-up that
    // has closed; a desktop gives it back to the control window.)
    w.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), w.windowHandle());
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QTRY_COMPARE(t.programEnd.ends, 1);
}

void tst_controlWindow::userTogglesOnlyUncheckedAndChecked_data()
{
    QTest::addColumn<int>("restored");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("values"); // after each of three presses

    QTest::newRow("greyed, clicked") << 2 << "click" << QList<int>{1, 0, 1};
    QTest::newRow("greyed, Space") << 2 << "space" << QList<int>{1, 0, 1};
    QTest::newRow("checked, clicked") << 1 << "click" << QList<int>{0, 1, 0};
    QTest::newRow("unchecked, Space") << 0 << "space" << QList<int>{1, 0, 1};
}

// Greyed is a value only the settings bring back; the user's presses never make it.
void tst_controlWindow::userTogglesOnlyUncheckedAndChecked()
{
    QFETCH(int, restored);
    QFETCH(QString, how);
    QFETCH(QList<int>, values);
    TestServices t;
    frmMain w(t.services);
    w.Form_Load();
    QVERIFY(activate(w));

    for (QCheckBox *box : {w.chkRandom, w.chkRemember, w.chkShowFile, w.chkShowNum, w.chkShowHelp, w.chkSubDirs}) {
        setCheckValue(box, restored);
        box->setFocus();
        QList<int> seen;
        for (int press = 0; press < 3; ++press) {
            if (how == u"click")
                QTest::mouseClick(box, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Space);
            seen.append(checkValue(box));
        }
        QVERIFY2(seen == values, qPrintable(box->objectName()));
    }
}

void tst_controlWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name; "~" stands for the working folder
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("text"); // a part of the answer or the refusal
    QTest::addColumn<bool>("withoutDisplay");
    const int run = int(startup::CommandLine::Action::Run);
    const int answer = int(startup::CommandLine::Action::Answer);
    const int refuse = int(startup::CommandLine::Action::Refuse);

    QTest::newRow("nothing") << QStringList{} << run << "" << false << "" << false;
    QTest::newRow("a folder from where the shell is")
        << QStringList{"holiday"} << run << "~/holiday" << false << "" << false;
    QTest::newRow("a full path with a slash at its end")
        << QStringList{"~/holiday/"} << run << "~/holiday" << false << "" << false;
    QTest::newRow("a file:// address") << QStringList{"file://~/holiday"} << run << "~/holiday" << false << "" << false;
    QTest::newRow("a file:// address with an escaped space")
        << QStringList{"file://~/my%20pictures"} << run << "~/my pictures" << false << "" << false;
    QTest::newRow("a picture: its folder")
        << QStringList{"holiday/a.jpg"} << run << "~/holiday" << false << "" << false;
    QTest::newRow("a picture's file:// address")
        << QStringList{"file://~/holiday/a.jpg"} << run << "~/holiday" << false << "" << false;
    QTest::newRow("a missing folder, left for the window to refuse")
        << QStringList{"gone"} << run << "~/gone" << false << "" << false;
    QTest::newRow("the program's own form, as typed into the jump box")
        << QStringList{"D:\\pics"} << run << "D:\\pics" << false << "" << false;
    QTest::newRow("an address of no local file, left to fail")
        << QStringList{"sftp://host.invalid/pics"} << run << "sftp://host.invalid/pics" << false << "" << false;
    QTest::newRow("--start before the folder")
        << QStringList{"--start", "holiday"} << run << "~/holiday" << true << "" << false;
    QTest::newRow("--start after the folder")
        << QStringList{"holiday", "--start"} << run << "~/holiday" << true << "" << false;
    QTest::newRow("--start alone") << QStringList{"--start"} << run << "" << true << "" << false;
    QTest::newRow("--help") << QStringList{"--help"} << answer << "" << false << "--start" << true;
    QTest::newRow("-h, with a folder") << QStringList{"-h", "holiday"} << answer << "" << false << "[FOLDER]" << true;
    QTest::newRow("--version") << QStringList{"--version"} << answer << "" << false << "zel-slideshow 1." << true;
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << refuse << "" << false
                                       << "zel-slideshow: Unknown option 'bogus'." << false;
    QTest::newRow("two folders") << QStringList{"holiday", "gone"} << refuse << "" << false << "one folder at most"
                                 << false;
    QTest::newRow("a toolkit option before --help, read once the toolkit took it")
        << QStringList{"-platform", "offscreen", "--help"} << refuse << "" << false << "Unknown option" << false;
}

// The folder is an absolute host path the jump box takes; --help and --version answer and end.
void tst_controlWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(bool, start);
    QFETCH(QString, text);
    QFETCH(bool, withoutDisplay);
    QTemporaryDir here;
    QVERIFY(QDir(here.path()).mkpath(QStringLiteral("holiday")));
    QVERIFY(QDir(here.path()).mkpath(QStringLiteral("my pictures")));
    QVERIFY(writePicture(here.filePath(QStringLiteral("holiday/a.jpg")), QSize(4, 3)));
    QStringList line{QStringLiteral("zel-slideshow")};
    for (const QString &argument : arguments)
        line.append(QString(argument).replace(u'~', here.path()));

    const startup::CommandLine read = startup::parseCommandLine(line, here.path());
    QCOMPARE(int(read.action), action);
    QCOMPARE(read.folder, folder.replace(u'~', here.path()));
    QCOMPARE(read.start, start);
    QVERIFY2(read.text.contains(text), qPrintable(read.text));
    QVERIFY(read.text.isEmpty() == (action == int(startup::CommandLine::Action::Run)));
    QCOMPARE(startup::asksOnlyForAnswer(line), withoutDisplay);
}

void tst_controlWindow::requestedFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("asHostPath");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("shown"); // pictures of the show started, 0 for none
    QTest::addColumn<QString>("warning");

    QTest::newRow("a folder") << "D:\\pics" << false << false << "D:\\pics" << 0 << "";
    QTest::newRow("a folder as a file manager gives it") << "D:\\pics" << true << false << "D:\\pics" << 0 << "";
    QTest::newRow("a folder and --start") << "D:\\pics" << true << true << "D:\\pics" << 2 << "";
    QTest::newRow("--start alone: the current folder") << "" << false << true << "C:\\start" << 1 << "";
    QTest::newRow("a missing folder") << "D:\\gone" << true << false << "C:\\start" << 0
                                      << "gone: no such folder, or it cannot be read$";
    QTest::newRow("a missing folder and --start")
        << "D:\\gone" << true << true << "C:\\start" << 0 << "gone: no such folder, or it cannot be read; no show";
    QTest::newRow("an unknown drive") << "Q:\\" << false << false << "C:\\start" << 0 << "no such folder";
    QTest::newRow("a folder without pictures and --start")
        << "D:\\empty" << false << true << "D:\\empty" << 0 << "D:.*empty: no pictures to show; no show started";
}

// What the command line asks for is done as the user would do it in the window, once the settings are restored.
void tst_controlWindow::requestedFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, asHostPath);
    QFETCH(bool, start);
    QFETCH(QString, chosen);
    QFETCH(int, shown);
    QFETCH(QString, warning);
    ControlWindowFixture launcher;
    TestServices &t = launcher.t;
    frmMain &w = launcher.w;
    writeFiles(t, QStringLiteral("C:\\start"), {"s.gif"});
    writeFiles(t, QStringLiteral("D:\\pics"), {"p1.jpg", "p2.jpg"});
    t.makeFolder(QStringLiteral("D:\\empty"));
    w.Dir1->setPath(QStringLiteral("C:\\start"));
    w.Text1->setText(QStringLiteral("3")); // as restored
    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral("zel-slideshow")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^zel-slideshow: .*") + warning));

    w.takeRequest(asHostPath ? t.host(folder) : folder, start);

    QCOMPARE(w.Dir1->path(), chosen);
    QCOMPARE(w.txtJump->text(), chosen);
    QCOMPARE(launcher.showRunning(), shown > 0);
    QVERIFY(t.messageBoxes.messages.isEmpty());
    if (shown > 0) {
        QCOMPARE(launcher.pictures().size(), shown);
        QCOMPARE(w.showWindow()->Timer1->interval(), 3000);
    } else {
        QVERIFY(w.isVisible());
        QVERIFY(!w.showWindow());
    }
}

void tst_controlWindow::laterStartHandsItsFolderOver_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("showRuns");
    QTest::newRow("a folder") << false << false;
    QTest::newRow("a folder and --start") << true << false;
    QTest::newRow("a folder while a show runs") << false << true;
}

// A later start's folder goes over the lock's socket to the running instance, which opens it and comes forward.
void tst_controlWindow::laterStartHandsItsFolderOver()
{
    QFETCH(bool, start);
    QFETCH(bool, showRuns);
    ControlWindowFixture launcher;
    TestServices &t = launcher.t;
    frmMain &w = launcher.w;
    writeFiles(t, QStringLiteral("C:\\start"), {"s.gif"});
    writeFiles(t, QStringLiteral("D:\\pics"), {"p1.jpg", "p2.jpg"});
    w.Dir1->setPath(QStringLiteral("C:\\start"));
    if (showRuns) {
        launcher.start(QStringLiteral("C:\\start"), 0);
        QVERIFY(launcher.showRunning());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("pics: not opened while a show runs$")));
    }
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(activate(other));

    platform::InstanceLock later(t.root.filePath(QStringLiteral("zel.lock")));
    QVERIFY(later.previousInstanceRunning());
    later.handOver(t.host(QStringLiteral("D:\\pics")), start);

    if (showRuns) {
        QTRY_COMPARE(QApplication::activeWindow(), w.showWindow());
        QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\start"));
        QCOMPARE(launcher.pictures(), QStringList{QStringLiteral("C:\\start\\s.gif")});
    } else if (start) {
        QTRY_VERIFY(launcher.showRunning());
        QCOMPARE(launcher.pictures().size(), 2);
        QTRY_COMPARE(QApplication::activeWindow(), w.showWindow());
    } else {
        QTRY_COMPARE(w.Dir1->path(), QStringLiteral("D:\\pics"));
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(w.lblInfo->text(), censusText(0, 2, 0));
    }
    QVERIFY(t.messageBoxes.messages.isEmpty());
    QCOMPARE(t.programEnd.ends, 0);
}

// A request longer than any path is dropped unread, and the next one is still answered.
void tst_controlWindow::handOverLongerThanAnyPathIsDropped()
{
    ControlWindowFixture launcher;
    TestServices &t = launcher.t;
    writeFiles(t, QStringLiteral("D:\\pics"), {"p1.jpg"});
    QSignalSpy raised(&t.instanceLock, &platform::InstanceLock::activationRequested);
    QSignalSpy handedOver(&t.instanceLock, &platform::InstanceLock::folderHandedOver);

    platform::InstanceLock later(t.root.filePath(QStringLiteral("zel.lock")));
    QVERIFY(later.previousInstanceRunning());
    later.handOver(QString(10000, u'x'), true);
    later.handOver(t.host(QStringLiteral("D:\\pics")), false);

    QTRY_COMPARE(handedOver.size(), 1);
    QCOMPARE(handedOver.first().at(0).toString(), t.host(QStringLiteral("D:\\pics")));
    QCOMPARE(handedOver.first().at(1).toBool(), false);
    QTRY_COMPARE(launcher.w.Dir1->path(), QStringLiteral("D:\\pics"));
    QCOMPARE(raised.size(), 0);
    QVERIFY(!launcher.w.showWindow());
}

void tst_controlWindow::accessibleNamesAndRoles_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control"); // its object name; "Drive1 list" the drive list's pop-up list
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("labelledBy");

    const auto row = [](const char *window,
                         const char *control,
                         QAccessible::Role role,
                         const char *name,
                         const char *labelledBy = "") {
        QTest::addRow("%s %s", window, control) << window << control << int(role) << name << labelledBy;
    };
    row("control", "frmMain", QAccessible::Window, "Zel Slideshow");
    row("control", "txtJump", QAccessible::EditableText, "Folder path");
    // On Linux a combo box's name is its current entry; what the list is for is its description.
    row("control", "Drive1", QAccessible::ComboBox, "c: [/]");
    row("control", "Drive1 list", QAccessible::List, "Drives");
    row("control", "Dir1", QAccessible::List, "Folder");
    row("control", "Label1", QAccessible::StaticText, "Delay (in Seconds)");
    row("control", "Text1", QAccessible::EditableText, "Delay (in Seconds)", "Label1");
    row("control", "cmdForget", QAccessible::Button, "Forget Settings");
    row("control", "cmdSave", QAccessible::Button, "Save Settings");
    row("control", "cmdBegin", QAccessible::Button, "Start Show");
    row("control", "cmdEnd", QAccessible::Button, "Exit");
    row("control", "chkRandom", QAccessible::CheckBox, "Randomize Images");
    row("control", "chkRemember", QAccessible::CheckBox, "Remember Settings");
    row("control", "Command1", QAccessible::Button, "About");
    row("control", "chkShowFile", QAccessible::CheckBox, "Show Filename");
    row("control", "lblInfo", QAccessible::StaticText, "Pictures in the folder");
    row("control", "chkShowNum", QAccessible::CheckBox, "Show File Number");
    row("control", "chkShowHelp", QAccessible::CheckBox, "Show Help");
    row("control", "chkSubDirs", QAccessible::CheckBox, "Use Subdirectories");
    row("progress", "Form2", QAccessible::Window, "Preparing the show");
    row("progress", "Label1", QAccessible::StaticText, "Progress message");
    row("progress", "progressBar1", QAccessible::ProgressBar, "Progress");
    row("progress", "Command1", QAccessible::Button, "Cancel");
}

// Every control says what it is and what it is for, as a screen reader reads it; the delay box is named by its label.
void tst_controlWindow::accessibleNamesAndRoles()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, labelledBy);
    TestServices t;
    frmMain w(t.services);
    Form2 progress(t.services);
    QWidget *top = window == u"progress" ? static_cast<QWidget *>(&progress) : &w;
    QWidget *widget = control == u"Drive1 list" ? w.Drive1->view()
        : control == top->objectName()          ? top
                                                : top->findChild<QWidget *>(control, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(face->text(QAccessible::Name), name);
    QVERIFY(!face->text(QAccessible::Description).isEmpty());
    const auto labels = face->relations(QAccessible::Label);
    QCOMPARE(labels.size(), labelledBy.isEmpty() ? 0 : 1);
    if (!labelledBy.isEmpty())
        QCOMPARE(labels.first().first->object()->objectName(), labelledBy);
}

// The census box describes the census on one line; the show window the picture on the screen and its number.
void tst_controlWindow::accessibleDescriptionsFollowTheFolderAndThePicture()
{
    ControlWindowFixture launcher;
    writeFiles(launcher.t, QStringLiteral("D:\\pics"), {"p1.jpg", "p2.jpg", "g.gif"});
    launcher.w.Dir1->setPath(QStringLiteral("D:\\pics"));
    QCOMPARE(launcher.w.lblInfo->accessibleDescription(), QStringLiteral("1 GIF, 2 JPEG, 0 BMP: 3 Images"));

    launcher.start(QStringLiteral("D:\\pics"), 0);
    QVERIFY(launcher.showRunning());
    Form1 *show = launcher.w.showWindow();
    const auto described = [&] {
        const QString shown = QFileInfo(QString(launcher.pictures()[show->picIndex]).replace(u'\\', u'/')).fileName();
        return QStringLiteral("%1, picture %2 of 3").arg(shown).arg(show->picIndex + 1);
    };
    QCOMPARE(QAccessible::queryAccessibleInterface(show)->role(), QAccessible::Window);
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(show)->text(QAccessible::Description), described());
    QVERIFY(described().contains(QStringLiteral("picture 1 of 3")));
    show->Timer1_Timer();
    QTRY_COMPARE(show->picIndex, 1);
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(show)->text(QAccessible::Description), described());
}

QTEST_MAIN(tst_controlWindow)
#include "tst_controlWindow.moc"
