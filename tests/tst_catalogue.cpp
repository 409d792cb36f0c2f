#include "catalogue/Form2.h"
#include "catalogue/modSubDirectories.h"
#include "catalogue/pictureList.h"
#include "catalogue/showPreparation.h"
#include "control/FolderList.h"
#include "control/checkValue.h"
#include "control/frmMain.h"
#include "platform/RuntimeError.h"
#include "platform/files/hostNames.h"
#include "show/Form1.h"
#include "support/ControlWindowFixture.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Folders = modSubDirectories::FolderWalk;

namespace
{

const QString gathering = QStringLiteral("Please Wait\r\nGetting Directories");
const QString listing = QStringLiteral("Please Wait\r\nLoading Images...");

[[nodiscard]] bool writePictures(const TestServices &t, const QStringList &programPaths)
{
    for (const QString &path : programPaths) {
        QDir().mkpath(QFileInfo(t.host(path)).path());
        if (!writePicture(t.host(path), QSize(4, 4)))
            return false;
    }
    return true;
}

void makeFolders(const TestServices &t, const QStringList &programPaths)
{
    for (const QString &path : programPaths)
        t.makeFolder(path);
}

[[nodiscard]] bool makeFifo(const TestServices &t, const QString &programPath)
{
    return mkfifo(QFile::encodeName(t.host(programPath)).constData(), 0644) == 0;
}

QString numbered(const QString &pattern, int n)
{
    return pattern.arg(n, 4, 10, QLatin1Char('0'));
}

QStringList walked(const Folders &folders)
{
    return QStringList(folders.folderList.begin(), folders.folderList.begin() + folders.folderCount);
}

bool emptyFrom(const Folders &folders, int first)
{
    return std::all_of(folders.folderList.begin() + first, folders.folderList.end(), [](const QString &slot) {
        return slot.isEmpty();
    });
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The names in a test folder in the order the file system enumerates them, "." and ".." left out.
QStringList enumerated(const TestServices &t, const QString &programFolder)
{
    QStringList names;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(
        opendir(QFile::encodeName(t.host(programFolder)).constData()), closedir);
    while (const dirent *entry = dir ? readdir(dir.get()) : nullptr) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            names.append(name);
    }
    return names;
}

// The subfolders of a test folder in enumeration order.
QStringList enumeratedFolders(const TestServices &t, const QString &programFolder)
{
    QStringList folders;
    for (const QString &name : enumerated(t, programFolder)) {
        const QFileInfo info(t.host(programFolder + u'\\' + name));
        if (info.isDir() && !info.isSymLink())
            folders.append(name);
    }
    return folders;
}

// A test tree level by level from root (given with its trailing backslash), each folder's subfolders in the order
// subfolders gives them: the walk as it should come out, at most the folder list's slots.
QStringList levelByLevel(const TestServices &t,
    const QString &root,
    const std::function<QStringList(const TestServices &, const QString &)> &subfolders)
{
    QStringList walk{root};
    for (qsizetype i = 0; i < walk.size(); ++i) {
        const QString base = walk[i].endsWith(u'\\') ? walk[i].chopped(1) : walk[i];
        for (const QString &name : subfolders(t, base)) {
            if (walk.size() < modSubDirectories::folderSlots)
                walk.append(base + u'\\' + name);
        }
    }
    return walk;
}

QStringList walkAsEnumerated(const TestServices &t, const QString &root)
{
    return levelByLevel(t, root, enumeratedFolders);
}

// Runs step at every yield of a launch while its progress window is open, the way the user's input arrives.
class WhileLoading
{
public:
    WhileLoading(const frmMain &w, std::function<void(Form2 &)> step)
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&w, step = std::move(step)] {
            if (Form2 *progress = w.progressWindow(); progress && progress->isVisible())
                step(*progress);
        });
        timer.start();
    }

private:
    QTimer timer;
};

struct ProgressSample {
    QString text;
    bool barVisible;
    int maximum;
    int value;
    bool cancelEnabled;
    platform::Pointer pointer;
};

QList<ProgressSample> inPhase(const QList<ProgressSample> &samples, const QString &text)
{
    QList<ProgressSample> result;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(result), [&](const ProgressSample &s) {
        return s.text == text;
    });
    return result;
}

// Records the progress window at every yield of a launch.
class ProgressRecorder
{
public:
    explicit ProgressRecorder(ControlWindowFixture &launcher)
        : loading(launcher.w, [this, &launcher](Form2 &progress) {
            samples.append({progress.Label1->text(),
                progress.progressBar1->isVisible(),
                progress.progressBar1->maximum(),
                progress.progressBar1->value(),
                progress.Command1->isEnabled(),
                launcher.t.mousePointer.current()});
        })
    {
    }

    QList<ProgressSample> samples;

private:
    WhileLoading loading;
};

} // namespace

class tst_catalogue : public QObject
{
    Q_OBJECT

private slots:
    void walkIsBreadthFirst();
    void walkTakesFoldersAsEnumerated();
    void walkFromDriveRoot();
    void walkTakes_data();
    void walkTakes();
    void walkSkipsFolderThatCannotBeListed();
    void secondWalkClearsTheList();
    void walkLimit_data();
    void walkLimit();

    void isPicture_data();
    void isPicture();
    void listPictures_data();
    void listPictures();
    void listPicturesByTheRule_data();
    void listPicturesByTheRule();
    void listPicturesLimit_data();
    void listPicturesLimit();

    void progressWindowEscape();

    void loadPhases_data();
    void loadPhases();
    void onePictureStartsShow_data();
    void onePictureStartsShow();
    void noPictures_data();
    void noPictures();
    void pictureLimit_data();
    void pictureLimit();
    void pictureLimitFollowsTheWalk();
    void cancelDuringListing_data();
    void cancelDuringListing();
    void listingStopsAtTheCancel_data();
    void listingStopsAtTheCancel();
    void barValueDrawnAtTheNextYield();
    void folderThatCannotBeListedIsSkipped();
    void folderLimit();
    void failedLoadReturnsToControlWindow();

    void censusReadsTheFolderOnce_data();
    void censusReadsTheFolderOnce();
    void handlerInCensusYield_data();
    void handlerInCensusYield();
    void cancelWhileLargeFolderIsRead_data();
    void cancelWhileLargeFolderIsRead();
};

void tst_catalogue::walkIsBreadthFirst()
{
    TestServices t;
    makeFolders(t, {"C:\\A\\B\\D", "C:\\A\\C\\E"});
    t.writeFile("C:\\A\\top.jpg");
    t.writeFile("C:\\A\\B\\notes.txt");
    auto folders = std::make_unique<Folders>();

    // B and C in the order A lists them, then the child of each in that same order.
    const QStringList level1 = enumeratedFolders(t, "C:\\A");
    const QHash<QString, QString> child{{"B", "D"}, {"C", "E"}};
    QCOMPARE(level1.size(), 2);

    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\A\\"), 5);
    QCOMPARE(walked(*folders),
        QStringList({"C:\\A\\",
            "C:\\A\\" + level1[0],
            "C:\\A\\" + level1[1],
            "C:\\A\\" + level1[0] + u'\\' + child[level1[0]],
            "C:\\A\\" + level1[1] + u'\\' + child[level1[1]]}));
    QCOMPARE(folders->folderCount, 5);
    QVERIFY(emptyFrom(*folders, 5));
    QVERIFY(!folders->overflowed);
    // "." and ".." are real folders with the hidden bit here; only their full stop keeps them out.
    QVERIFY(!modSubDirectories::isSubDirectory(t.fileSystem, "C:\\A\\."));
    QVERIFY(!modSubDirectories::isSubDirectory(t.fileSystem, "C:\\A\\.."));
}

void tst_catalogue::walkTakesFoldersAsEnumerated()
{
    TestServices t;
    // Made out of name order, so that a file system listing in making order (or its reverse) lists out of it too.
    makeFolders(t,
        {"C:\\R\\Y\\YB",
            "C:\\R\\X\\XB\\XB2",
            "C:\\R\\Y\\YA\\YA2",
            "C:\\R\\Z\\ZA",
            "C:\\R\\X\\XA",
            "C:\\R\\X\\XB\\XB1",
            "C:\\R\\Y\\YA\\YA1",
            "C:\\R\\X\\XC"});
    const QStringList expected = walkAsEnumerated(t, "C:\\R\\");
    const QStringList byName = levelByLevel(t, "C:\\R\\", [](const TestServices &s, const QString &folder) {
        return sorted(enumeratedFolders(s, folder));
    });
    if (expected == byName)
        QSKIP("this file system lists every folder of the tree in name order: the two orders cannot be told apart");
    auto folders = std::make_unique<Folders>();

    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\R\\"), 14);
    QCOMPARE(walked(*folders), expected);
    // Level by level: the root, its 3 folders, their 6, then the 4 beneath those.
    for (int i = 1; i < 14; ++i)
        QCOMPARE(walked(*folders)[i].count(u'\\'), i < 4 ? 2 : i < 10 ? 3 : 4);
}

void tst_catalogue::walkFromDriveRoot()
{
    TestServices t;
    t.makeFolder("C:\\Pics\\Holiday");
    auto folders = std::make_unique<Folders>();

    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\"), 3);
    QCOMPARE(walked(*folders), QStringList({"C:\\", "C:\\Pics", "C:\\Pics\\Holiday"}));
}

void tst_catalogue::walkTakes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");

    const QStringList rootOnly{"C:\\W\\"};
    QTest::newRow("folder") << "folder" << QStringList{"C:\\W\\", "C:\\W\\Sub", "C:\\W\\Sub\\Inner"};
    QTest::newRow("hidden folder") << "hidden folder" << QStringList{"C:\\W\\", "C:\\W\\.Sub", "C:\\W\\.Sub\\Inner"};
    QTest::newRow("read-only folder") << "read-only folder"
                                      << QStringList{"C:\\W\\", "C:\\W\\Sub", "C:\\W\\Sub\\Inner"};
    QTest::newRow("name ending in a full stop") << "full stop" << rootOnly;
    QTest::newRow("link to a folder") << "folder link" << rootOnly;
    QTest::newRow("dangling link") << "dangling link" << rootOnly;
    QTest::newRow("FIFO") << "fifo" << rootOnly;
    QTest::newRow("plain file") << "file" << rootOnly;
    QTest::newRow("hidden file") << "hidden file" << rootOnly;
}

void tst_catalogue::walkTakes()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    TestServices t;
    t.makeFolder("C:\\W");
    QString entry = "C:\\W\\Sub";

    if (kind == "folder" || kind == "read-only folder") {
        t.makeFolder("C:\\W\\Sub\\Inner");
    } else if (kind == "hidden folder") {
        t.makeFolder("C:\\W\\.Sub\\Inner");
        entry = "C:\\W\\.Sub";
    } else if (kind == "full stop") {
        entry = "C:\\W\\Sub.";
        t.makeFolder("C:\\W\\Sub.\\Inner");
    } else if (kind == "folder link") {
        t.makeFolder("C:\\Elsewhere\\Inner");
        QVERIFY(QFile::link(t.host("C:\\Elsewhere"), t.host(entry)));
    } else if (kind == "dangling link") {
        QVERIFY(QFile::link(t.host("C:\\Missing"), t.host(entry)));
    } else if (kind == "fifo") {
        QVERIFY(makeFifo(t, entry));
    } else if (kind == "file") {
        t.writeFile(entry);
    } else if (kind == "hidden file") {
        entry = "C:\\W\\.Sub";
        t.writeFile(entry);
    }
    const QByteArray hostEntry = QFile::encodeName(t.host(entry));
    if (kind == "read-only folder")
        QCOMPARE(chmod(hostEntry.constData(), 0555), 0);
    const auto restore = qScopeGuard([&] {
        if (kind == "read-only folder")
            chmod(hostEntry.constData(), 0755);
    });

    auto folders = std::make_unique<Folders>();
    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\W\\"), expected.size());
    QCOMPARE(walked(*folders), expected);
    QCOMPARE(modSubDirectories::isSubDirectory(t.fileSystem, entry), expected.size() > 1);
}

void tst_catalogue::walkSkipsFolderThatCannotBeListed()
{
    TestServices t;
    makeFolders(t, {"C:\\A\\B\\D", "C:\\A\\C\\E"});
    const QStringList level1 = enumeratedFolders(t, "C:\\A");
    const QHash<QString, QString> child{{"B", "D"}, {"C", "E"}};
    // The folder searched second goes away after it was found and before it is searched (the first yield comes
    // after the first folder's search): the walk goes on without its entries.
    QTimer::singleShot(0, [&] {
        QDir(t.host("C:\\A\\" + level1[1])).removeRecursively();
    });
    auto folders = std::make_unique<Folders>();

    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\A\\"), 4);
    QCOMPARE(walked(*folders),
        QStringList({"C:\\A\\",
            "C:\\A\\" + level1[0],
            "C:\\A\\" + level1[1],
            "C:\\A\\" + level1[0] + u'\\' + child[level1[0]]}));
}

void tst_catalogue::secondWalkClearsTheList()
{
    TestServices t;
    makeFolders(t, {"C:\\A\\B\\D", "C:\\A\\C\\E", "C:\\Empty"});
    auto folders = std::make_unique<Folders>();
    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\A\\"), 5);

    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\Empty\\"), 1);
    QCOMPARE(folders->folderList[0], "C:\\Empty\\");
    QVERIFY(emptyFrom(*folders, 1));
}

void tst_catalogue::walkLimit_data()
{
    QTest::addColumn<int>("topFolders");
    QTest::addColumn<int>("perTopFolder");
    QTest::addColumn<bool>("overflowed");

    // The list holds the first 1000 found, level by level, in the order the folders list them.
    QTest::newRow("1000 below the root") << 1000 << 0 << false;
    QTest::newRow("1200 below the root") << 1200 << 0 << true;
    QTest::newRow("full exactly a level down") << 2 << 499 << false;
    QTest::newRow("limit reached a level down") << 2 << 600 << true;
}

void tst_catalogue::walkLimit()
{
    QFETCH(int, topFolders);
    QFETCH(int, perTopFolder);
    QFETCH(bool, overflowed);
    TestServices t;
    for (int f = 0; f < topFolders; ++f) {
        const QString top = numbered("C:\\T\\f%1", f);
        t.makeFolder(top);
        for (int g = 0; g < perTopFolder; ++g)
            t.makeFolder(numbered(top + "\\g%1", g));
    }
    auto folders = std::make_unique<Folders>();

    QCOMPARE(modSubDirectories::getSubDirectories(t.services, *folders, "C:\\T\\"), modSubDirectories::folderSlots);
    QCOMPARE(folders->folderCount, modSubDirectories::folderSlots);
    QCOMPARE(folders->overflowed, overflowed);
    const QStringList expected = walkAsEnumerated(t, "C:\\T\\");
    QCOMPARE(folders->folderList[0], "C:\\T\\");
    QCOMPARE(folders->folderList[1], expected[1]);
    QCOMPARE(folders->folderList.back(), expected.last());
    QCOMPARE(walked(*folders), expected);
}

void tst_catalogue::isPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");

    QTest::newRow("upper-case jpg") << "a.JPG" << true;
    QTest::newRow("mixed-case gif") << "b.Gif" << true;
    QTest::newRow("bmp") << "c.bmp" << true;
    QTest::newRow("jpeg") << "d.jpeg" << false;
    QTest::newRow("png") << "e.png" << false;
    QTest::newRow("tif") << "photo.tif" << false;
    QTest::newRow("text") << "readme.txt" << false;
    QTest::newRow("no full stop") << "xgif" << true;
    QTest::newRow("ending only") << "jpg" << true;
    QTest::newRow("picture ending inside") << "gif.txt" << false;
    QTest::newRow("shorter than an ending") << "pg" << false;
    QTest::newRow("empty") << "" << false;
    // Letters beyond ASCII are lowered by the full rules: none of these becomes a picture ending.
    QTest::newRow("dotted capital I") << QStringLiteral("a.G\u0130F") << false;
    QTest::newRow("dotless small i") << QStringLiteral("a.g\u0131f") << false;
    QTest::newRow("full-width letters") << QStringLiteral("a.\uff2a\uff30\uff27") << false;
    QTest::newRow("accented ending") << QStringLiteral("a.bm\u00e9") << false;
}

void tst_catalogue::isPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, picture);
    QCOMPARE(pictureList::isPicture(name), picture);
}

void tst_catalogue::listPictures_data()
{
    QTest::addColumn<QString>("folder");

    QTest::newRow("folder") << "C:\\Pics\\";
    QTest::newRow("drive root") << "C:\\";
}

void tst_catalogue::listPictures()
{
    QFETCH(QString, folder);
    TestServices t;
    t.makeFolder(folder);
    for (const char *name : {"a.JPG", "b.Gif", "c.bmp", "d.jpeg", "e.png", "readme.txt", "xgif", ".hidden.jpg"})
        t.writeFile(folder + name);
    QVERIFY(makeFifo(t, folder + "pipe.gif"));
    t.makeFolder(folder + "folder.jpg");
    pictureList::PictureArray pictures;
    pictures[0] = "before 0";
    pictures[1] = "before 1";
    std::int32_t count = 2;

    QCOMPARE(pictureList::listPictures(t.fileSystem, folder, pictures, count), pictureList::Listing::Complete);
    QCOMPARE(count, 6);
    const QStringList expected{
        "before 0", "before 1", folder + "a.JPG", folder + "b.Gif", folder + "c.bmp", folder + "xgif"};
    QCOMPARE(QStringList(pictures.begin(), pictures.begin() + count), expected);
}

void tst_catalogue::listPicturesByTheRule_data()
{
    QTest::addColumn<QByteArray>("hostName");
    QTest::addColumn<bool>("picture");

    QTest::newRow("plain") << QByteArray("a.JPG") << true;
    QTest::newRow("no full stop") << QByteArray("xgif") << true;
    QTest::newRow("jpeg") << QByteArray("d.jpeg") << false;
    QTest::newRow("dotted capital I") << QString("a.G\u0130F").toUtf8() << false;
    QTest::newRow("full-width letters") << QString("a.\uff2a\uff30\uff27").toUtf8() << false;
    QTest::newRow("accented before the ending") << QByteArray("caf\xc3\xa9.bmp") << true;
    QTest::newRow("stray byte before the ending") << QByteArray("photo\xff.gif") << true;
    // Looks like a picture but for its last byte, which is no UTF-8 and becomes a character of its own.
    QTest::newRow("stray byte after the ending") << QByteArray("photo.jpg\xe9") << false;
    QTest::newRow("lone lead byte in the ending") << QByteArray("photo.JP\xc7") << false;
    QTest::newRow("backslash in the name") << QByteArray("a\\b.jpg") << true;
    QTest::newRow("backslash at the end") << QByteArray("b.jpg\\") << false;
}

// Names held as bytes are listed exactly when the picture test takes their text, whatever bytes they hold.
void tst_catalogue::listPicturesByTheRule()
{
    QFETCH(QByteArray, hostName);
    QFETCH(bool, picture);
    TestServices t;
    t.makeFolder("C:\\Pics");
    const QByteArray at = QFile::encodeName(t.host("C:\\Pics")) + '/';
    const QByteArray path = at + hostName;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const auto remove = qScopeGuard([&] {
        ::unlink(path.constData()); // the temporary folder's clean-up cannot name every byte
    });
    const QString name = platform::decodeHostFileName(hostName);
    QCOMPARE(pictureList::isPicture(name), picture);
    pictureList::PictureArray pictures;
    std::int32_t count = 0;

    QCOMPARE(pictureList::listPictures(t.fileSystem, "C:\\Pics\\", pictures, count), pictureList::Listing::Complete);
    QCOMPARE(count, picture ? 1 : 0);
    if (picture)
        QCOMPARE(pictures[0], "C:\\Pics\\" + name);
}

void tst_catalogue::listPicturesLimit_data()
{
    QTest::addColumn<int>("startCount");
    QTest::addColumn<bool>("limitReached");

    QTest::newRow("room for all") << 1997 << false;
    QTest::newRow("one too many") << 1998 << true;
    QTest::newRow("full already") << 2000 << true;
}

void tst_catalogue::listPicturesLimit()
{
    QFETCH(int, startCount);
    QFETCH(bool, limitReached);
    TestServices t;
    t.makeFolder("C:\\Pics");
    for (const char *name : {"p1.jpg", "p2.jpg", "p3.jpg"})
        t.writeFile(QStringLiteral("C:\\Pics\\") + name);
    pictureList::PictureArray pictures;
    std::int32_t count = startCount;

    const pictureList::Listing result = pictureList::listPictures(t.fileSystem, "C:\\Pics\\", pictures, count);
    QCOMPARE(result == pictureList::Listing::LimitReached, limitReached);
    QCOMPARE(count, pictureList::pictureLimit);
    QCOMPARE(pictures[1999], startCount < 2000 ? QString("C:\\Pics\\p%1.jpg").arg(1999 - startCount + 1) : QString());
    QVERIFY(pictures[pictureList::pictureLimit].isEmpty());
}

void tst_catalogue::progressWindowEscape()
{
    TestServices t;
    Form2 progress(t.services);
    progress.show();
    QCOMPARE(progress.Command1->text(), "Cancel");
    QVERIFY(!progress.Command1->isEnabled());

    // Pressed before the Cancel button can be, as the show is launched: kept for the listing to honour.
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(t.services.flags.cancelRequested);

    t.services.flags.cancelRequested = false;
    progress.Command1->setEnabled(true);
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(t.services.flags.cancelRequested);
    QVERIFY(progress.isVisible()); // Cancel only asks; the load closes the window

    // Escape reaches the window from the focused button too.
    t.services.flags.cancelRequested = false;
    QTest::keyClick(progress.Command1, Qt::Key_Escape);
    QVERIFY(t.services.flags.cancelRequested);
}

void tst_catalogue::loadPhases_data()
{
    QTest::addColumn<int>("subDirectories");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("folderTotal");

    const QStringList all{
        "C:\\Pics\\root.jpg", "C:\\Pics\\sub\\s.bmp", "C:\\Pics\\sub\\deeper\\d.gif", "C:\\Pics\\.hid\\h.jpg"};
    QTest::newRow("subfolders off") << 0 << QStringList{"C:\\Pics\\root.jpg"} << 1;
    QTest::newRow("subfolders on") << 1 << all << 4;
    QTest::newRow("subfolders greyed") << 2 << all << 4;
}

void tst_catalogue::loadPhases()
{
    QFETCH(int, subDirectories);
    QFETCH(QStringList, expected);
    QFETCH(int, folderTotal);
    ControlWindowFixture launcher;
    QVERIFY(writePictures(launcher.t,
        {"C:\\Pics\\root.jpg", "C:\\Pics\\sub\\s.bmp", "C:\\Pics\\sub\\deeper\\d.gif", "C:\\Pics\\.hid\\h.jpg"}));
    launcher.t.writeFile("C:\\Pics\\notes.txt");

    // Twice: each show has a new progress window, whose Cancel starts disabled again.
    for (int show = 0; show < 2; ++show) {
        ProgressRecorder recorder(launcher);
        launcher.start("C:\\Pics", subDirectories);
        QVERIFY(launcher.showRunning());
        QCOMPARE(sorted(launcher.pictures()), sorted(expected));
        QVERIFY(launcher.t.messageBoxes.messages.isEmpty());

        const QList<ProgressSample> gatheringSamples = inPhase(recorder.samples, gathering);
        QVERIFY(!gatheringSamples.isEmpty());
        for (const ProgressSample &s : gatheringSamples) {
            QVERIFY(!s.barVisible);
            QVERIFY(!s.cancelEnabled);
            QCOMPARE(s.pointer, platform::Pointer::Hourglass);
        }
        const QList<ProgressSample> listingSamples = inPhase(recorder.samples, listing);
        QVERIFY(!listingSamples.isEmpty());
        for (const ProgressSample &s : listingSamples) {
            QVERIFY(s.barVisible);
            QVERIFY(s.cancelEnabled);
            QCOMPARE(s.maximum, folderTotal);
            QCOMPARE(s.pointer, platform::Pointer::Default);
        }
        QCOMPARE(listingSamples.first().value, 0);
        QCOMPARE(listingSamples.last().value, folderTotal);
        QVERIFY(std::is_sorted(listingSamples.begin(), listingSamples.end(), [](const auto &a, const auto &b) {
            return a.value < b.value;
        }));

        launcher.w.showWindow()->Form_DblClick();
        QVERIFY(launcher.w.isVisible());
    }
}

void tst_catalogue::onePictureStartsShow_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("subDirectories");
    QTest::addColumn<QString>("picture");

    QTest::newRow("in the folder") << "C:\\Pics" << 0 << "C:\\Pics\\only.jpg";
    QTest::newRow("at a drive root") << "C:\\" << 0 << "C:\\a.gif";
    QTest::newRow("in a subfolder") << "C:\\Pics" << 1 << "C:\\Pics\\sub\\only.bmp";
}

void tst_catalogue::onePictureStartsShow()
{
    QFETCH(QString, folder);
    QFETCH(int, subDirectories);
    QFETCH(QString, picture);
    ControlWindowFixture launcher;
    launcher.t.makeFolder(folder);
    QVERIFY(writePictures(launcher.t, {picture}));

    launcher.start(folder, subDirectories);

    QVERIFY(launcher.showRunning());
    QCOMPARE(launcher.pictures(), QStringList{picture});
    QCOMPARE(launcher.w.showWindow()->picIndex, 0);
    QVERIFY(launcher.t.messageBoxes.messages.isEmpty());
    launcher.w.showWindow()->Form_DblClick();
    QVERIFY(launcher.w.isVisible());
}

void tst_catalogue::noPictures_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("subDirectories");
    QTest::addColumn<bool>("pictureBelow");
    QTest::addColumn<QString>("named");

    QTest::newRow("folder with subfolders") << "C:\\Pics" << 1 << false << "C:\\Pics";
    QTest::newRow("drive root") << "C:\\" << 1 << false << "C:";
    QTest::newRow("pictures only below, subfolders off") << "C:\\Pics" << 0 << true << "C:\\Pics";
}

void tst_catalogue::noPictures()
{
    QFETCH(QString, folder);
    QFETCH(int, subDirectories);
    QFETCH(bool, pictureBelow);
    QFETCH(QString, named);
    ControlWindowFixture launcher;
    launcher.t.writeFile("C:\\Pics\\readme.txt");
    launcher.t.writeFile("C:\\Pics\\sub\\photo.png");
    launcher.t.makeFolder("C:\\Pics\\sub\\deeper");
    if (pictureBelow)
        QVERIFY(writePictures(launcher.t, {"C:\\Pics\\sub\\below.jpg"}));

    launcher.start(folder, subDirectories);

    QCOMPARE(launcher.t.messageBoxes.messages.size(), 1);
    const RecordingMessageBoxes::Message &message = launcher.t.messageBoxes.messages.first();
    QCOMPARE(message.text, "There are no images under this folder:\r\n\r\n" + named);
    QCOMPARE(message.title, "No Images");
    QCOMPARE(message.icon, platform::MessageIcon::None);
    QVERIFY(launcher.backAtControlWindow());
}

void tst_catalogue::pictureLimit_data()
{
    QTest::addColumn<int>("inSubfolder");
    QTest::addColumn<bool>("limitMessage");

    QTest::newRow("exactly 2000") << 500 << false;
    QTest::newRow("2001") << 501 << true;
}

void tst_catalogue::pictureLimit()
{
    QFETCH(int, inSubfolder);
    QFETCH(bool, limitMessage);
    ControlWindowFixture launcher;
    launcher.t.makeFolder("C:\\Pics");
    // The root's pictures sort after the subfolder's, so only folder-and-file order leaves out a\a0500.jpg. The
    // listing looks at names alone; only the first picture of the sorted list is shown, so only it must be valid.
    for (int n = 0; n < 1500; ++n)
        launcher.t.writeFile(numbered("C:\\Pics\\z%1.jpg", n));
    QVERIFY(writePictures(launcher.t, {"C:\\Pics\\a\\a0000.jpg"}));
    for (int n = 1; n < inSubfolder; ++n)
        launcher.t.writeFile(numbered("C:\\Pics\\a\\a%1.jpg", n));

    launcher.start("C:\\Pics", 1);

    QVERIFY(launcher.showRunning());
    const QStringList pictures = launcher.pictures();
    QCOMPARE(pictures.size(), 2000);
    QCOMPARE(QSet<QString>(pictures.begin(), pictures.end()).size(), 2000);
    QCOMPARE(pictures.first(), "C:\\Pics\\a\\a0000.jpg");
    QVERIFY(pictures.contains("C:\\Pics\\a\\a0499.jpg"));
    QCOMPARE(pictures.last(), "C:\\Pics\\z1499.jpg");
    QVERIFY(!pictures.contains("C:\\Pics\\a\\a0500.jpg"));
    QVERIFY(launcher.w.showWindow()->pictures[pictureList::pictureLimit].isEmpty());
    if (limitMessage) {
        QCOMPARE(launcher.t.messageBoxes.messages.size(), 1);
        const RecordingMessageBoxes::Message &message = launcher.t.messageBoxes.messages.first();
        QCOMPARE(message.text, "There were more than 2000 images found.  Only 2000 of them will be in the slideshow.");
        QCOMPARE(message.title, "2000 Images");
        QCOMPARE(message.icon, platform::MessageIcon::Information);
    } else {
        QVERIFY(launcher.t.messageBoxes.messages.isEmpty());
    }
}

void tst_catalogue::pictureLimitFollowsTheWalk()
{
    ControlWindowFixture launcher;
    // Eight folders of 300 pictures: the first six the walk finds give 1800, the seventh 200, the eighth none.
    for (const char *name : {"s5", "s2", "s7", "s0", "s3", "s6", "s1", "s4"}) {
        const QString folder = QStringLiteral("C:\\Pics\\") + name;
        QVERIFY(writePictures(launcher.t, {folder + "\\p000.jpg"})); // any folder's may be the one shown first
        for (int n = 1; n < 300; ++n)
            launcher.t.writeFile(folder + QStringLiteral("\\p%1.jpg").arg(n, 3, 10, QLatin1Char('0')));
    }
    const QStringList walk = enumeratedFolders(launcher.t, "C:\\Pics");
    const QStringList byName = sorted(walk);
    if (sorted(walk.mid(0, 6)) == byName.mid(0, 6) && walk[6] == byName[6])
        QSKIP("this file system lists the first seven folders as name order would: the two cannot be told apart");

    launcher.start("C:\\Pics", 1);

    QVERIFY(launcher.showRunning());
    const QStringList pictures = launcher.pictures();
    QCOMPARE(pictures.size(), 2000);
    QHash<QString, int> perFolder;
    for (const QString &picture : pictures)
        ++perFolder[picture.section(u'\\', 2, 2)];
    for (int i = 0; i < 6; ++i)
        QCOMPARE(perFolder.value(walk[i]), 300);
    QCOMPARE(perFolder.value(walk[6]), 200);
    QVERIFY(!perFolder.contains(walk[7]));
    QCOMPARE(launcher.t.messageBoxes.messages.size(), 1);
}

void tst_catalogue::cancelDuringListing_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("Cancel at the first folder") << "first folder" << false << true;
    QTest::newRow("Cancel at the last folder") << "last folder" << false << true;
    QTest::newRow("Escape at the first folder") << "first folder" << true << true;
    // The Cancel button is off while the folders are gathered, but the Escape is kept: the listing gives up at once.
    QTest::newRow("Escape while gathering folders") << "gathering" << true << true;
}

void tst_catalogue::cancelDuringListing()
{
    QFETCH(QString, when);
    QFETCH(bool, byEscape);
    QFETCH(bool, cancelled);
    ControlWindowFixture launcher;
    QVERIFY(writePictures(launcher.t, {"C:\\Pics\\a.jpg", "C:\\Pics\\sub1\\b.jpg", "C:\\Pics\\sub2\\c.jpg"}));
    bool pressed = false;
    WhileLoading user(launcher.w, [&](Form2 &progress) {
        const QString text = progress.Label1->text();
        const bool now = when == "gathering" ? text == gathering
                                             : text == listing
                && (when == "first folder" || progress.progressBar1->value() == progress.progressBar1->maximum());
        if (pressed || !now)
            return;
        pressed = true;
        if (byEscape)
            QTest::keyClick(&progress, Qt::Key_Escape);
        else
            progress.Command1->click();
    });

    launcher.start("C:\\Pics", 1);

    QVERIFY(pressed);
    QVERIFY(launcher.t.messageBoxes.messages.isEmpty());
    if (cancelled) {
        QVERIFY(launcher.backAtControlWindow());
    } else {
        QVERIFY(launcher.showRunning());
        QCOMPARE(launcher.pictures().size(), 3);
    }
}

void tst_catalogue::folderThatCannotBeListedIsSkipped()
{
    ControlWindowFixture launcher;
    QVERIFY(writePictures(launcher.t, {"C:\\Pics\\a.jpg", "C:\\Pics\\sub1\\b.jpg", "C:\\Pics\\sub2\\c.jpg"}));
    // sub1 goes away after the walk found it and before its files are listed.
    bool removed = false;
    WhileLoading user(launcher.w, [&](Form2 &progress) {
        if (!removed && progress.Label1->text() == listing)
            removed = QDir(launcher.t.host("C:\\Pics\\sub1")).removeRecursively();
    });

    launcher.start("C:\\Pics", 1);

    QVERIFY(removed);
    QVERIFY(launcher.showRunning());
    QCOMPARE(sorted(launcher.pictures()), QStringList({"C:\\Pics\\a.jpg", "C:\\Pics\\sub2\\c.jpg"}));
    QVERIFY(launcher.t.messageBoxes.messages.isEmpty());
}

void tst_catalogue::folderLimit()
{
    ControlWindowFixture launcher;
    for (int f = 0; f < 1200; ++f)
        launcher.t.makeFolder(numbered("C:\\Pics\\f%1", f));
    // The 1000th folder below, as C:\\Pics lists them, is searched, the 1001st is not.
    const QStringList listed = enumeratedFolders(launcher.t, "C:\\Pics");
    const QString keep = "C:\\Pics\\" + listed[999] + "\\keep.jpg";
    QVERIFY(writePictures(launcher.t, {keep, "C:\\Pics\\" + listed[1000] + "\\drop.jpg"}));
    ProgressRecorder recorder(launcher);

    launcher.start("C:\\Pics", 1);

    QCOMPARE(launcher.t.messageBoxes.messages.size(), 1);
    const RecordingMessageBoxes::Message &message = launcher.t.messageBoxes.messages.first();
    QCOMPARE(message.title, "1000 Folders");
    QCOMPARE(message.icon, platform::MessageIcon::Information);
    QVERIFY2(message.text.contains("1000"), qPrintable(message.text));
    QVERIFY(launcher.showRunning());
    QCOMPARE(launcher.pictures(), QStringList{keep});
    const QList<ProgressSample> listingSamples = inPhase(recorder.samples, listing);
    QVERIFY(!listingSamples.isEmpty());
    QCOMPARE(listingSamples.last().maximum, modSubDirectories::folderSlots);
}

void tst_catalogue::failedLoadReturnsToControlWindow()
{
    ControlWindowFixture launcher;
    launcher.t.makeFolder("C:\\Pics");
    bool failed = false;
    launcher.t.messageBoxes.onShow = [&](const RecordingMessageBoxes::Message &) {
        if (!std::exchange(failed, true))
            throw platform::RuntimeError(platform::ErrorNumber::PathFileAccess);
    };

    launcher.start("C:\\Pics", 0);

    QCOMPARE(launcher.t.messageBoxes.messages.size(), 2);
    const RecordingMessageBoxes::Message &message = launcher.t.messageBoxes.messages.last();
    QCOMPARE(message.text, "The show could not start.\r\n\r\nPath/File access error");
    QVERIFY(launcher.backAtControlWindow());
}

void tst_catalogue::listingStopsAtTheCancel_data()
{
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<int>("listedFolders");

    // Five folders in walk order, one picture each. A cancel that arrives in the yield after the bar reached n is
    // seen before folder n is listed: folders 1 to n - 1 are listed, and no further one.
    QTest::newRow("before the first folder") << 1 << 0;
    QTest::newRow("after the first folder") << 2 << 1;
    QTest::newRow("before the last folder") << 5 << 4;
    QTest::newRow("none") << 0 << 5;
}

void tst_catalogue::listingStopsAtTheCancel()
{
    QFETCH(int, cancelAt);
    QFETCH(int, listedFolders);

    TestServices t;
    QVERIFY(writePictures(
        t, {"C:\\W\\w.jpg", "C:\\W\\a\\a.jpg", "C:\\W\\b\\b.jpg", "C:\\W\\a\\c\\c.jpg", "C:\\W\\b\\d\\d.jpg"}));
    StandInChoices choices;
    choices.subFolderValue = 1;
    StandInProgress progress;
    bool cancelEnabledAtCancel = false;
    progress.onBarValue = [&](int value) {
        if (cancelAt > 0 && value == cancelAt && !t.services.flags.cancelRequested) {
            cancelEnabledAtCancel = progress.cancelEnabled;
            t.services.flags.cancelRequested = true; // as the Cancel button does in the yield that follows
        }
    };
    auto folders = std::make_unique<Folders>();
    pictureList::PictureArray pictures;
    const showPreparation::Listed result =
        showPreparation::listPictures(t.services, progress, choices, *folders, "C:\\W\\", pictures);

    QCOMPARE(folders->folderCount, 5);
    QCOMPARE(walked(*folders), walkAsEnumerated(t, "C:\\W\\"));
    QStringList listed; // the picture of each folder listed, in walk order
    for (int i = 0; i < listedFolders; ++i) {
        const QString folder = folders->folderList[i].chopped(folders->folderList[i].endsWith(u'\\') ? 1 : 0);
        listed.append(folder + u'\\' + (i == 0 ? QStringLiteral("w") : folder.right(1)) + ".jpg");
    }
    QCOMPARE(progress.maximum, 5);
    QCOMPARE(result.picCount, listed.size());
    QCOMPARE(QStringList(pictures.begin(), pictures.begin() + result.picCount), listed);
    if (cancelAt == 0) {
        QCOMPARE(result.outcome, showPreparation::Outcome::Ready);
        QCOMPARE(progress.value, 5);
        QCOMPARE(progress.finished, 0); // the load closes the window after the ordering
    } else {
        QVERIFY(cancelEnabledAtCancel);
        QCOMPARE(result.outcome, showPreparation::Outcome::Cancelled);
        QCOMPARE(progress.value, cancelAt); // the bar stops at the folder the cancel was seen at
        QCOMPARE(progress.finished, 1);
    }
    QVERIFY(t.messageBoxes.messages.isEmpty());
}

void tst_catalogue::barValueDrawnAtTheNextYield()
{
    TestServices t;
    Form2 progress(t.services);
    progress.setBarMaximum(10);
    progress.setBarValue(0);
    QCoreApplication::processEvents();
    QSignalSpy drawn(progress.progressBar1, &QProgressBar::valueChanged);

    // Values set in a row are drawn once, the last of them, when the event loop next runs.
    for (int value = 1; value <= 5; ++value)
        progress.setBarValue(value);
    QCOMPARE(progress.barValue(), 5);
    QCOMPARE(progress.progressBar1->value(), 0);
    QCOMPARE(drawn.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(progress.progressBar1->value(), 5);
    QCOMPARE(drawn.count(), 1);

    // A new range, or the end of the preparation, first draws the value set before it.
    progress.setBarValue(7);
    progress.setBarMaximum(8);
    QCOMPARE(progress.progressBar1->value(), 7);
    progress.setBarValue(8);
    progress.finish();
    QCOMPARE(progress.progressBar1->value(), 8);
    QVERIFY(!progress.isVisible());
}

namespace
{

// A folder of many files, so that reading it takes many slices: pictures real ones, the rest empty files.
[[nodiscard]] bool writeCrowd(const TestServices &t, const QString &folder, int pictures, int others)
{
    QStringList paths;
    for (int i = 0; i < pictures; ++i)
        paths.append(numbered(folder + QStringLiteral("\\photo%1.jpg"), i));
    if (!writePictures(t, paths))
        return false;
    for (int i = 0; i < others; ++i)
        t.writeFile(numbered(folder + QStringLiteral("\\notes%1.dat"), i));
    return true;
}

} // namespace

enum class CensusBy {
    JumpBoxEnter,
    JumpBoxLeft,
    FolderOpened,
    SubfolderBox,
};
Q_DECLARE_METATYPE(CensusBy)

void tst_catalogue::censusReadsTheFolderOnce_data()
{
    QTest::addColumn<CensusBy>("by");

    QTest::newRow("Enter in the jump box") << CensusBy::JumpBoxEnter;
    QTest::newRow("leaving the jump box") << CensusBy::JumpBoxLeft;
    QTest::newRow("folder opened in the list") << CensusBy::FolderOpened;
    QTest::newRow("subfolder box clicked") << CensusBy::SubfolderBox;
}

void tst_catalogue::censusReadsTheFolderOnce()
{
    QFETCH(CensusBy, by);
    ControlWindowFixture launcher;
    frmMain &w = launcher.w;
    launcher.t.makeFolder(QStringLiteral("C:\\Pics\\Album"));
    for (int i = 0; i < 3; ++i)
        launcher.t.writeFile(numbered(QStringLiteral("C:\\Pics\\g%1.gif"), i));
    for (int i = 0; i < 12; ++i)
        launcher.t.writeFile(numbered(QStringLiteral("C:\\Pics\\j%1.JPG"), i));
    w.Dir1->setPath(QStringLiteral("C:\\"));
    w.Dir1->refresh();
    if (by == CensusBy::SubfolderBox)
        w.Dir1->setPath(QStringLiteral("C:\\Pics"));

    const std::uint64_t before = launcher.t.fileSystem.folderReads();
    switch (by) {
    case CensusBy::JumpBoxEnter:
        w.txtJump->setText(QStringLiteral("C:\\Pics"));
        w.txtJump_KeyPress(13);
        break;
    case CensusBy::JumpBoxLeft:
        w.txtJump->setText(QStringLiteral("C:\\Pics"));
        w.txtJump_LostFocus();
        break;
    case CensusBy::FolderOpened: {
        QListWidgetItem *item = folderItem(*w.Dir1, QStringLiteral("Pics"));
        QVERIFY(item);
        emit w.Dir1->itemActivated(item);
        break;
    }
    case CensusBy::SubfolderBox:
        w.chkSubDirs_Click();
        break;
    }

    // the folder list, and each pattern pair of each census run, from one read of the folder
    QCOMPARE(int(launcher.t.fileSystem.folderReads() - before), 1);
    QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\Pics"));
    QCOMPARE(w.lblInfo->text(), censusText(3, 12, 0));
    QVERIFY(folderItem(*w.Dir1, QStringLiteral("Album")));
    QVERIFY(w.cmdBegin->isEnabled());
}

enum class Interruption {
    OtherFolderTyped,
    OtherFolderOpened,
    SameFolderTyped,
    WindowClosed,
    ShowStarted,
};
Q_DECLARE_METATYPE(Interruption)

void tst_catalogue::handlerInCensusYield_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<Interruption>("interruption");

    // Enter first reads the folder for the folder list; the subfolder box reads it for the census itself.
    for (const bool byEnter : {true, false}) {
        const char *start = byEnter ? "Enter" : "subfolder box";
        QTest::addRow("%s, another folder typed", start) << byEnter << Interruption::OtherFolderTyped;
        QTest::addRow("%s, another folder opened", start) << byEnter << Interruption::OtherFolderOpened;
        QTest::addRow("%s, the same folder typed", start) << byEnter << Interruption::SameFolderTyped;
        QTest::addRow("%s, window closed", start) << byEnter << Interruption::WindowClosed;
        QTest::addRow("%s, show started", start) << byEnter << Interruption::ShowStarted;
    }
}

// The census of a large folder yields while it reads; whatever the user does in that yield, the census that ends
// last is that of the folder the list ends on, and nothing is used after it is gone.
void tst_catalogue::handlerInCensusYield()
{
    QFETCH(bool, byEnter);
    QFETCH(Interruption, interruption);
    ControlWindowFixture launcher;
    frmMain &w = launcher.w;
    launcher.t.makeFolder(QStringLiteral("C:\\Big\\Inner"));
    QVERIFY(writeCrowd(launcher.t, QStringLiteral("C:\\Big"), 20, 1500));
    QVERIFY(writePictures(launcher.t, {"C:\\Small\\a.gif", "C:\\Small\\b.gif"}));
    w.Text1->setText(QStringLiteral("1"));
    const bool toSmall =
        interruption == Interruption::OtherFolderTyped || interruption == Interruption::OtherFolderOpened;

    if (!byEnter)
        w.Dir1->setPath(QStringLiteral("C:\\Big")); // its census done before the user acts

    int interrupted = 0;
    QTimer::singleShot(0, &w, [&] {
        ++interrupted;
        switch (interruption) {
        case Interruption::OtherFolderTyped:
            w.txtJump->setText(QStringLiteral("C:\\Small"));
            w.txtJump_KeyPress(13);
            break;
        case Interruption::OtherFolderOpened:
            w.Dir1->setPath(QStringLiteral("C:\\Small"));
            break;
        case Interruption::SameFolderTyped:
            w.txtJump->setText(QStringLiteral("C:\\Big"));
            w.txtJump_KeyPress(13);
            break;
        case Interruption::WindowClosed:
            w.close();
            break;
        case Interruption::ShowStarted:
            w.cmdBegin_Click();
            break;
        }
    });
    if (byEnter) {
        w.txtJump->setText(QStringLiteral("C:\\Big"));
        w.txtJump_KeyPress(13);
    } else {
        w.chkSubDirs_Click();
    }

    QCOMPARE(interrupted, 1); // it ran inside the census, not after it
    const QString folder = toSmall ? QStringLiteral("C:\\Small") : QStringLiteral("C:\\Big");
    QCOMPARE(w.Dir1->path(), folder);
    QCOMPARE(w.txtJump->text(), folder);
    QCOMPARE(w.lblInfo->text(), toSmall ? censusText(2, 0, 0) : censusText(0, 20, 0));
    // one listing of the folder, not two run into each other
    QCOMPARE(w.Dir1->count(), toSmall ? 2 : 3);
    QCOMPARE(w.Dir1->currentItem()->text().trimmed(), folder.mid(3));
    QCOMPARE(bool(folderItem(*w.Dir1, QStringLiteral("Inner"))), !toSmall);
    QCOMPARE(launcher.t.programEnd.ends, interruption == Interruption::WindowClosed ? 1 : 0);
    if (interruption == Interruption::ShowStarted) {
        QVERIFY(launcher.showRunning());
        QCOMPARE(launcher.pictures().size(), 20);
    }
}

void tst_catalogue::cancelWhileLargeFolderIsRead_data()
{
    QTest::addColumn<bool>("cancel");

    QTest::newRow("not cancelled") << false;
    QTest::newRow("cancelled") << true;
}

// Reading a large folder yields to the progress window: it repaints and its Cancel button is pressed there, and
// the cancel is honoured where it is today, after that folder's listing.
void tst_catalogue::cancelWhileLargeFolderIsRead()
{
    QFETCH(bool, cancel);
    ControlWindowFixture launcher;
    QVERIFY(writeCrowd(launcher.t, QStringLiteral("C:\\Big"), 30, 1500));
    int yieldsInListing = 0;
    WhileLoading user(launcher.w, [&](Form2 &progress) {
        if (progress.Label1->text() != listing)
            return;
        // the listing phase's own yields are three for one folder; the rest come from reading it
        if (++yieldsInListing == 4 && cancel)
            progress.Command1->click();
    });

    launcher.start(QStringLiteral("C:\\Big"), 0);

    QVERIFY(yieldsInListing > 4);
    QVERIFY(launcher.t.messageBoxes.messages.isEmpty());
    if (cancel) {
        QVERIFY(launcher.backAtControlWindow());
        return;
    }
    QVERIFY(launcher.showRunning());
    QStringList expected;
    for (int i = 0; i < 30; ++i)
        expected.append(numbered(QStringLiteral("C:\\Big\\photo%1.jpg"), i));
    QCOMPARE(launcher.pictures(), expected);
}

QTEST_MAIN(tst_catalogue)
#include "tst_catalogue.moc"
