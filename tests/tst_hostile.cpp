// Whole shows through the real windows over folders that hold, among good pictures, whatever a disk may hold.
#include "catalogue/Form2.h"
#include "control/FolderList.h"
#include "control/checkValue.h"
#include "control/frmMain.h"
#include "show/Form1.h"
#include "show/pictures/PictureBox.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"
#include "support/unprivilegedRun.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QProcess>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString fastDelay = QStringLiteral("0.01");

// A one-pixel GIF on a logical screen of 65535 x 65535.
QByteArray gifWithHugeScreen()
{
    QByteArray out("GIF89a");
    putLe(out, 65535, 2);
    putLe(out, 65535, 2);
    out.append(char(0x80)).append('\0').append('\0'); // a global table of two colours
    out.append(QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6));
    out.append(',');
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, 1, 2);
    putLe(out, 1, 2);
    out.append('\0');
    out.append(QByteArray("\x02\x02\x44\x01\x00", 5));
    out.append(';');
    return out;
}

// "BM" and a header of nonsense: an unknown header size, a negative width and 13 bits per pixel.
QByteArray bmpWithBogusHeader()
{
    QByteArray out("BM");
    putLe(out, 1000, 4);
    putLe(out, 0, 4);
    putLe(out, 0x7FFFFFF0, 4);
    putLe(out, 12345, 4);
    putLe(out, quint32(-7), 4);
    putLe(out, 0x7FFFFFFF, 4);
    putLe(out, 3, 2);
    putLe(out, 13, 2);
    out.append(QByteArray(64, '\xEE'));
    return out;
}

/// The show fixture with subfolders on, over a folder C:\pics that holds what each case writes.
class HostileFixture : public ShowFixture
{
public:
    HostileFixture()
    {
        setCheckValue(w.chkSubDirs, 1);
        pics = QFile::encodeName(t.host(t.makeFolder(QStringLiteral("C:\\pics"))));
    }

    /// Writes a good picture at a host path of any bytes and expects it in the show.
    bool good(const QByteArray &hostPath, QSize size = QSize(40, 30))
    {
        expected.insert(hostPath);
        return writeBytes(hostPath, pictureBytes(size));
    }

    QByteArray at(const QByteArray &relative) const
    {
        return pics + '/' + relative;
    }

    bool folder(const QByteArray &relative) const
    {
        return QDir().mkpath(QFile::decodeName(at(relative)));
    }

    Form1 *launch(const QString &folder = QStringLiteral("C:\\pics"))
    {
        Form1 *show = ShowFixture::launch(folder, fastDelay);
        if (show && !show->isUnloaded()) {
            record(show);
            // Runs after the show's own handler of the same timeout, so it sees each tick's outcome.
            QObject::connect(show->Timer1, &QTimer::timeout, show, [this, show] {
                ++ticks;
                record(show);
            });
        }
        return show;
    }

    /// The host path of every picture the show has put on the screen.
    void record(Form1 *show)
    {
        if (show->isUnloaded() || !show->Image1->isShown() || show->picIndex < 0)
            return;
        shown.insert(t.fileSystem.hostPath(show->pictures[show->picIndex]));
    }

    QStringList messageTitles() const
    {
        QStringList titles;
        for (const auto &message : t.messageBoxes.messages)
            titles << message.title;
        return titles;
    }

    QByteArray pics;
    QSet<QByteArray> expected;
    QSet<QByteArray> shown;
    int ticks = 0;
    /// Set by a case that means something only where mode bits bind, which root's do not.
    bool needsModeBits = false;
};

/// Escape posted while the timer runs must be handled by the next pass of the event loop: at most the tick that
/// pass starts may still run, and the show stays stopped.
bool stopsAtOnce(HostileFixture &f, Form1 *show)
{
    const int before = f.ticks;
    if (!QTest::qWaitFor([&] {
            return f.ticks > before;
        })) // a running timer
        return false;
    if (!show->Timer1->isActive() || show->isUnloaded())
        return false;
    const int posted = f.ticks;
    QCoreApplication::postEvent(show, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, u"\x1b"_qs));
    QCoreApplication::processEvents();
    if (!show->isUnloaded() || f.ticks > posted + 1 || !f.w.isVisible() || show->isVisible())
        return false;
    const int stopped = f.ticks;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return !show->Timer1->isActive() && f.ticks == stopped;
}

} // namespace

class tst_hostile : public QObject
{
    Q_OBJECT

private slots:
    void hostileFolder_data();
    void hostileFolder();
    void faultWhileRunning_data();
    void faultWhileRunning();
    void nothingShowableReturnsToControlWindow_data();
    void nothingShowableReturnsToControlWindow();
};

using Maker = std::function<bool(HostileFixture &)>;
Q_DECLARE_METATYPE(Maker)

void tst_hostile::hostileFolder_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QStringList>("titles"); // of the message boxes the launch shows
    QTest::addColumn<int>("count"); // pictures in the list; -1: the good ones and nothing else

    const auto bytes = [](QByteArray name, std::function<QByteArray()> content) {
        return Maker([name, content](HostileFixture &f) {
            return writeBytes(f.at(name), content());
        });
    };
    const QByteArray jpeg = pictureBytes(QSize(64, 48));

    QTest::newRow("JPEG cut in its header") << bytes("x.jpg", [jpeg] {
        return jpeg.left(jpeg.size() / 2);
    }) << QStringList() << 3;
    // Cut in the picture data, it decodes as far as it goes: a picture that can be shown.
    QTest::newRow("JPEG cut in its picture data") << Maker([](HostileFixture &f) {
        const QByteArray whole = pictureBytes(QSize(400, 300));
        f.expected.insert(f.at("x.jpg"));
        return writeBytes(f.at("x.jpg"), whole.left(whole.size() * 7 / 10));
    }) << QStringList() << 3;
    QTest::newRow("zero-byte .jpg") << bytes("x.jpg", [] {
        return QByteArray();
    }) << QStringList() << 3;
    QTest::newRow("text named .jpg") << bytes("x.jpg", [] {
        return QByteArray("Dear diary,\n");
    }) << QStringList() << 3;
    QTest::newRow("PNG named .gif") << bytes("x.gif", [] {
        return pictureBytes(QSize(20, 20), u"png"_qs);
    }) << QStringList() << 3;
    QTest::newRow("JPEG claiming 30000 x 30000") << bytes("x.jpg", [] {
        return jpegClaiming(QSize(30000, 30000));
    }) << QStringList() << 3;
    QTest::newRow("JPEG claiming 65000 x 65000") << bytes("x.jpg", [] {
        return jpegClaiming(QSize(65000, 65000));
    }) << QStringList() << 3;
    QTest::newRow("GIF with a huge logical screen") << bytes("x.gif", gifWithHugeScreen) << QStringList() << 3;
    QTest::newRow("BMP with a bogus header") << bytes("x.bmp", bmpWithBogusHeader) << QStringList() << 3;
    QTest::newRow("FIFO named x.jpg") << Maker([](HostileFixture &f) {
        return ::mkfifo(f.at("x.jpg").constData(), 0600) == 0;
    }) << QStringList() << 2; // not even listed: only regular files and links are
    QTest::newRow("folder named y.jpg") << Maker([](HostileFixture &f) {
        return f.folder("y.jpg") && f.good(f.at("y.jpg/inside.jpg"));
    }) << QStringList() << -1;
    QTest::newRow("picture without read permission") << Maker([](HostileFixture &f) {
        const QByteArray path = f.at("locked.jpg");
        f.needsModeBits = true;
        return writeBytes(path, pictureBytes(QSize(30, 30))) && ::chmod(path.constData(), 0) == 0;
    }) << QStringList() << 3;
    QTest::newRow("folder without read or search permission") << Maker([](HostileFixture &f) {
        f.needsModeBits = true;
        return f.folder("shut") && writeBytes(f.at("shut/in.jpg"), pictureBytes(QSize(30, 30)))
            && ::chmod(f.at("shut").constData(), 0) == 0;
    }) << QStringList() << -1;
    QTest::newRow("dangling link z.jpg") << Maker([](HostileFixture &f) {
        return ::symlink("nowhere.jpg", f.at("z.jpg").constData()) == 0;
    }) << QStringList() << 2;
    QTest::newRow("loop of linked folders") << Maker([](HostileFixture &f) {
        return f.folder("ring/inner") && f.good(f.at("ring/inner/in.jpg"))
            && ::symlink("..", f.at("ring/inner/up").constData()) == 0
            && ::symlink(f.pics.constData(), f.at("ring/back").constData()) == 0;
    }) << QStringList() << -1;
    QTest::newRow("name with bytes that are not UTF-8") << Maker([](HostileFixture &f) {
        return f.good(f.at("\xFF\xFE bad \x80\xC3.jpg"));
    }) << QStringList() << -1;
    // U+1F4AF: its low surrogate lies where stray bytes are carried.
    QTest::newRow("name with a character beyond the basic plane") << Maker([](HostileFixture &f) {
        return f.good(f.at("\xF0\x9F\x92\xAF hundred.jpg"));
    }) << QStringList() << -1;
    // A backslash separates program paths; inside a name it stands as a look-alike and opens as itself.
    QTest::newRow("name with a backslash") << Maker([](HostileFixture &f) {
        return f.good(f.at("back\\slash.jpg"));
    }) << QStringList() << -1;
    QTest::newRow("folder with backslashes") << Maker([](HostileFixture &f) {
        return f.folder("dir\\with\\backslashes") && f.good(f.at("dir\\with\\backslashes/in.jpg"));
    }) << QStringList() << -1;
    // U+29F5, the backslash's look-alike, as a real character of a name.
    QTest::newRow("name with a reverse solidus operator") << Maker([](HostileFixture &f) {
        return f.good(f.at("real\xE2\xA7\xB5op.jpg"));
    }) << QStringList() << -1;
    QTest::newRow("name with a newline") << Maker([](HostileFixture &f) {
        return f.good(f.at("new\nline.jpg"));
    }) << QStringList() << -1;
    QTest::newRow("255-byte name") << Maker([](HostileFixture &f) {
        const QByteArray name = QString(125, u'é').toUtf8() + "n.jpg"; // 250 bytes of two-byte letters
        return name.size() == 255 && f.good(f.at(name));
    }) << QStringList() << -1;
    QTest::newRow("tree 60 folders deep") << Maker([](HostileFixture &f) {
        QByteArray path = "deep";
        for (int level = 1; level < 60; ++level)
            path += "/d" + QByteArray::number(level);
        return f.folder(path) && f.good(f.at(path + "/bottom.jpg"));
    }) << QStringList() << -1;
    // The walk takes hidden folders; only hidden files are left out.
    QTest::newRow("hidden folder") << Maker([](HostileFixture &f) {
        return f.folder(".hidden") && f.good(f.at(".hidden/h.jpg"));
    }) << QStringList() << -1;
    QTest::newRow("hidden picture") << bytes(".h.jpg", [] {
        return pictureBytes(QSize(20, 20));
    }) << QStringList() << 2;
    // The walk takes 1000 folders beneath the root: f0000 is among them, f1199 is not.
    QTest::newRow("1200 folders") << Maker([](HostileFixture &f) {
        for (int i = 0; i < 1200; ++i) {
            if (!f.folder("many/f" + QByteArray::number(i).rightJustified(4, '0')))
                return false;
        }
        return f.good(f.at("many/f0000/first.jpg")) && writeBytes(f.at("many/f1199/last.jpg"), pictureBytes({9, 9}));
    }) << QStringList{u"1000 Folders"_qs}
                                  << -1;
    QTest::newRow("2100 pictures") << Maker([](HostileFixture &f) {
        const QByteArray tiny = pictureBytes(QSize(4, 4));
        if (!f.folder("crowd"))
            return false;
        for (int i = 0; i < 2100; ++i) {
            const QByteArray path = f.at("crowd/p" + QByteArray::number(i).rightJustified(4, '0') + ".jpg");
            if (!writeBytes(path, tiny))
                return false;
            if (i < 2000 - 2) // the two good ones of the root come first; the rest of the 2000 from here
                f.expected.insert(path);
        }
        return true;
    }) << QStringList{u"2000 Images"_qs}
                                   << 2000;
}

void tst_hostile::hostileFolder()
{
    QFETCH(Maker, make);
    QFETCH(QStringList, titles);
    QFETCH(int, count);

    HostileFixture f;
    const auto reopen = qScopeGuard([&] {
        QProcess::execute(u"chmod"_qs, {u"-R"_qs, u"u+rwx"_qs, f.t.root.path()});
        // The temporary folder's own clean-up cannot name entries whose names are not UTF-8.
        QProcess::execute(u"rm"_qs, {u"-rf"_qs, u"--"_qs, f.t.root.path()});
    });
    QVERIFY(f.good(f.at("a.jpg"), QSize(120, 80)));
    QVERIFY(f.good(f.at("b.bmp"), QSize(30, 60)));
    QVERIFY(make(f));
    if (f.needsModeBits && !modeBitsBind()) {
        // As root the file would simply be read: run this case again as an ordinary user.
        QVERIFY2(!isUnprivilegedRun(), "mode bits do not bind even for the unprivileged user");
        const UnprivilegedRun run = runRowUnprivileged(u"hostileFolder"_qs, QString::fromUtf8(QTest::currentDataTag()));
        if (run.outcome == UnprivilegedRun::Outcome::Impossible)
            QSKIP(qPrintable(u"mode bits do not bind for root and no unprivileged run is possible: "_qs + run.report));
        QVERIFY2(run.outcome == UnprivilegedRun::Outcome::Passed, qPrintable(run.account + u": "_qs + run.report));
        qInfo("as %s: %s", qPrintable(run.account), qPrintable(run.report));
        return;
    }
    if (count < 0)
        count = int(f.expected.size());

    Form1 *show = f.launch();
    QVERIFY(show);
    QCOMPARE(f.messageTitles(), titles);
    QVERIFY(!show->isUnloaded());
    QVERIFY(show->isVisible());
    QVERIFY(show->Timer1->isActive());
    QCOMPARE(show->picCount, count);

    // Every picture that can be shown comes in turn; nothing else ever stands on the screen. A crowd is not
    // waited round: its first pictures tell the same.
    const qsizetype wanted = std::min<qsizetype>(f.expected.size(), 40);
    QTRY_VERIFY_WITH_TIMEOUT(f.shown.size() >= wanted, 10000);
    QVERIFY2(f.expected.contains(f.shown), "a file that is no picture was shown");
    QCOMPARE(f.t.mousePointer.current(), platform::Pointer::Default);
    QCOMPARE(f.messageTitles(), titles); // skipping says nothing

    QVERIFY(stopsAtOnce(f, show));
    qInfo("listed %d, showed %d distinct%s, skipped the rest silently, stopped by Escape at the next event-loop pass",
        count,
        int(f.shown.size()),
        titles.isEmpty() ? "" : qPrintable(u" after telling \""_qs + titles.join(u", ") + u'"'));
}

void tst_hostile::faultWhileRunning_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("root"); // the show's folder
    QTest::addColumn<QStringList>("gone"); // host paths under the drive that can no longer be shown

    QTest::newRow("picture deleted") << u"delete"_qs << u"C:\\pics"_qs << QStringList{u"pics/b.jpg"_qs};
    QTest::newRow("picture replaced by garbage") << u"garbage"_qs << u"C:\\pics"_qs << QStringList{u"pics/b.jpg"_qs};
    QTest::newRow("folder removed") << u"rmdir"_qs << u"C:\\pics"_qs
                                    << QStringList{u"pics/sub/c.jpg"_qs, u"pics/sub/d.gif"_qs};
    QTest::newRow("volume unmounted") << u"unmount"_qs << u"D:\\pics"_qs
                                      << QStringList{u"pics/a.jpg"_qs,
                                             u"pics/b.jpg"_qs,
                                             u"pics/sub/c.jpg"_qs,
                                             u"pics/sub/d.gif"_qs};
}

void tst_hostile::faultWhileRunning()
{
    QFETCH(QString, fault);
    QFETCH(QString, root);
    QFETCH(QStringList, gone);

    HostileFixture f;
    const QString drive = f.t.host(root.left(2) + u'\\') + u'/';
    QVERIFY(QDir().mkpath(drive + u"pics/sub"_qs));
    for (const char *name : {"pics/a.jpg", "pics/b.jpg", "pics/sub/c.jpg", "pics/sub/d.gif"})
        QVERIFY(writePicture(drive + QLatin1String(name), QSize(50, 40)));

    Form1 *show = f.launch(root);
    QVERIFY(show && show->Timer1->isActive());
    QCOMPARE(show->picCount, 4);
    QTRY_COMPARE(f.shown.size(), 4);

    if (fault == u"delete")
        QVERIFY(QFile::remove(drive + gone[0]));
    else if (fault == u"garbage")
        QVERIFY(writeBytes(QFile::encodeName(drive + gone[0]), QByteArray(5000, '\x17')));
    else if (fault == u"rmdir")
        QVERIFY(QDir(drive + u"pics/sub"_qs).removeRecursively());
    else
        QVERIFY(QDir(drive).removeRecursively());

    // Round the list twice more: what is left keeps coming, what is gone never shows, and the timer goes on.
    f.shown.clear();
    const int faultedAt = f.ticks;
    QTRY_VERIFY_WITH_TIMEOUT(f.ticks >= faultedAt + 8, 20000);
    QSet<QByteArray> left;
    for (const char *name : {"pics/a.jpg", "pics/b.jpg", "pics/sub/c.jpg", "pics/sub/d.gif"}) {
        if (!gone.contains(QLatin1String(name)))
            left.insert(QFile::encodeName(drive + QLatin1String(name)));
    }
    QCOMPARE(f.shown, left);
    if (left.isEmpty())
        QVERIFY(!show->Image1->isShown()); // a black screen, not the last picture
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    QCOMPARE(f.t.mousePointer.current(), platform::Pointer::Default);

    QVERIFY(stopsAtOnce(f, show));
    qInfo("kept running: %d of 4 pictures still shown in 8 ticks, %s, stopped by Escape at the next event-loop pass",
        int(left.size()),
        left.isEmpty() ? "black screen" : "the gone ones skipped silently");
}

void tst_hostile::nothingShowableReturnsToControlWindow_data()
{
    QTest::addColumn<Maker>("make");

    QTest::newRow("only folders, links and FIFOs") << Maker([](HostileFixture &f) {
        return f.folder("y.jpg") && ::mkfifo(f.at("x.jpg").constData(), 0600) == 0
            && ::symlink("nowhere.jpg", f.at("z.jpg").constData()) == 0;
    });
    QTest::newRow("only hidden pictures") << Maker([](HostileFixture &f) {
        return writeBytes(f.at(".a.jpg"), pictureBytes(QSize(9, 9)));
    });
}

void tst_hostile::nothingShowableReturnsToControlWindow()
{
    QFETCH(Maker, make);

    HostileFixture f;
    QVERIFY(make(f));
    Form1 *show = f.launch();
    QVERIFY(!show || show->isUnloaded());
    QCOMPARE(f.messageTitles(), QStringList{u"No Images"_qs});
    QVERIFY(f.w.isVisible());
    qInfo("no show: said \"No Images\" and came back to the control window");
}

QTEST_MAIN(tst_hostile)
#include "tst_hostile.moc"
