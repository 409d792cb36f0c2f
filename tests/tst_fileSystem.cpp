#include "platform/RuntimeError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/FolderView.h"
#include "platform/files/driveLetters.h"
#include "platform/files/hostNames.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::EntryOrder;
using platform::ErrorNumber;
using platform::FileSystem;
namespace attribute = platform::attribute;

Q_DECLARE_METATYPE(platform::ErrorNumber)

namespace
{

// Drives laid out like the real program's: C: is the root, D: a volume at /mnt and E: a volume mounted inside it.
FileSystem rootLayout(QByteArray workingFolder = "/", QByteArray programFolder = "/")
{
    return FileSystem({{u'C', "/", QStringLiteral("/")},
                          {u'D', "/mnt", QStringLiteral("mnt")},
                          {u'E', "/mnt/usb", QStringLiteral("usb")}},
        std::move(workingFolder),
        std::move(programFolder));
}

template <typename Call> std::optional<ErrorNumber> errorOf(Call call)
{
    try {
        call();
    } catch (const platform::RuntimeError &error) {
        return error.number();
    }
    return std::nullopt;
}

QString rootPath(const TestServices &s)
{
    return s.root.path();
}

// Rows name native paths inside the temporary folder as "{root}/...".
QString withRoot(const TestServices &s, QString text)
{
    return text.replace(QStringLiteral("{root}"), rootPath(s));
}

QByteArray hostOf(const TestServices &s, const QString &programPath)
{
    return s.fileSystem.hostPath(programPath);
}

// Raw POSIX calls, so that names can be any bytes and entries any kind.
bool createFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

bool setMode(const QByteArray &path, mode_t mode)
{
    return ::chmod(path.constData(), mode) == 0;
}

bool makeLink(const QByteArray &target, const QByteArray &path)
{
    return ::symlink(target.constData(), path.constData()) == 0;
}

bool makeFifo(const QByteArray &path)
{
    return ::mkfifo(path.constData(), 0644) == 0;
}

bool makeSocket(const QByteArray &path)
{
    sockaddr_un address{};
    if (std::size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// Removes host entries on leaving a scope: the temporary folder's own clean-up cannot name non-UTF-8 entries.
class RemoveOnExit
{
public:
    ~RemoveOnExit()
    {
        for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
            if (::unlink(it->constData()) != 0)
                ::rmdir(it->constData());
        }
    }
    QList<QByteArray> paths;
};

bool picture(const QByteArray &path)
{
    return writePicture(QFile::decodeName(path), QSize(4, 4));
}

QStringList listed(FileSystem &fileSystem, const QString &pattern, int mask)
{
    QStringList names;
    for (QString name = fileSystem.firstEntry(pattern, mask); !name.isEmpty(); name = fileSystem.nextEntry())
        names.append(name);
    return names;
}

// One entry of every kind the attribute bits tell apart, in C:\scene.
bool buildAttributeScene(const TestServices &s)
{
    const QByteArray at = hostOf(s, QStringLiteral("C:\\scene")) + '/';
    return makeFolder(at) && picture(at + "photo.jpg") && createFile(at + ".hidden.jpg")
        && createFile(at + "locked.jpg") && setMode(at + "locked.jpg", 0444) && createFile(at + ".locked")
        && setMode(at + ".locked", 0444) && makeFolder(at + "Album") && makeFolder(at + ".thumbs")
        && makeFolder(at + "ReadOnly") && setMode(at + "ReadOnly", 0555) && makeFolder(at + ".sealed")
        && setMode(at + ".sealed", 0555) && makeFifo(at + "pipe") && makeSocket(at + "socket")
        && makeLink("/dev/null", at + "null") && makeLink("Album", at + "AlbumLink")
        && makeLink("photo.jpg", at + "photoLink.jpg") && makeLink("Album", at + ".hiddenLink")
        && makeLink("missing", at + "broken");
}

// Files, folders and special entries for the enumeration masks, in C:\list.
bool buildListingScene(const TestServices &s)
{
    const QByteArray at = hostOf(s, QStringLiteral("C:\\list")) + '/';
    return makeFolder(at) && picture(at + "a.jpg") && createFile(at + "B.txt") && picture(at + "c.JPG")
        && picture(at + ".hidden.jpg") && makeFolder(at + "Sub") && makeFolder(at + ".hsub") && makeFifo(at + "pipe")
        && makeLink("Sub", at + "subLink") && makeLink("missing", at + "broken");
}

} // namespace

class tst_fileSystem : public QObject
{
    Q_OBJECT

private slots:
    void programAndHostPaths_data();
    void programAndHostPaths();
    void hostToProgramOnly_data();
    void hostToProgramOnly();
    void hostPathKeepsLooseForms();
    void testDrivesMapToTheirFolders_data();
    void testDrivesMapToTheirFolders();
    void driveLettersIgnoreCase();
    void mountedDrivesStartWithRoot();
    void assignLetters_data();
    void assignLetters();
    void twentyFourVolumesAtMost();

    void normalPath_data();
    void normalPath();
    void relativeToWorkingFolder_data();
    void relativeToWorkingFolder();
    void workingAndProgramFolders();
    void badPaths_data();
    void badPaths();

    void attributes_data();
    void attributes();
    void unreadableAttributes_data();
    void unreadableAttributes();
    void isFolder_data();
    void isFolder();

    void enumerationMasks_data();
    void enumerationMasks();
    void enumerationIgnoresCaseInOrder();
    void enumerationAsEnumerated();
    void enumerationOrder_data();
    void enumerationOrder();
    void enumerationRestartsAndEnds();
    void subfolders();
    void countFiles_data();
    void countFiles();
    void namesThatAreNotUtf8();
    void namesWithBackslashes();

    void matchesWildcard_data();
    void matchesWildcard();
    void hostNameRoundTrip_data();
    void hostNameRoundTrip();
    void hostFileNameRoundTrip_data();
    void hostFileNameRoundTrip();
    void hostNameText_data();
    void hostNameText();

    void readScopeReadsEachFolderOnce_data();
    void readScopeReadsEachFolderOnce();
    void readScopeSeesLaterChanges_data();
    void readScopeSeesLaterChanges();
    void scopedEnumerationMasks_data();
    void scopedEnumerationMasks();
    void largeFolderOrderAndCount_data();
    void largeFolderOrderAndCount();
    void yieldDuringReadKeepsEachEnumeration();
    void noScopeNoYield();
    void attributesDuringEnumeration();
    void entryTypeWithoutDirentType();
    void filteredEnumeration_data();
    void filteredEnumeration();
    void foldersOnlyEnumeration();
    void scopedWalkReachesEveryName_data();
    void scopedWalkReachesEveryName();
};

void tst_fileSystem::programAndHostPaths_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("host");

    QTest::newRow("root") << "C:\\" << QByteArray("/");
    QTest::newRow("folder") << "C:\\home\\me" << QByteArray("/home/me");
    QTest::newRow("spaces and dots") << "C:\\home\\me\\my pics.2024" << QByteArray("/home/me/my pics.2024");
    QTest::newRow("volume root") << "D:\\" << QByteArray("/mnt");
    QTest::newRow("name starting like a mount point") << "D:\\usbstick" << QByteArray("/mnt/usbstick");
    QTest::newRow("nested volume root") << "E:\\" << QByteArray("/mnt/usb");
    QTest::newRow("nested volume file") << "E:\\DCIM\\a.jpg" << QByteArray("/mnt/usb/DCIM/a.jpg");
    QTest::newRow("next to a mount point") << "C:\\mnt2" << QByteArray("/mnt2");
    QTest::newRow("multibyte name") << QStringLiteral("C:\\caf\u00e9") << QByteArray("/caf\xC3\xA9");
    QTest::newRow("stray byte") << QStringLiteral("C:\\caf") + QChar(0xDCE9) << QByteArray("/caf\xE9");
    QTest::newRow("backslash in a name") << QStringLiteral("C:\\home\\a\u29F5b") << QByteArray("/home/a\\b");
    QTest::newRow("folder of backslashes")
        << QStringLiteral("C:\\dir\u29F5with\u29F5backslashes\\x.jpg") << QByteArray("/dir\\with\\backslashes/x.jpg");
    // The stand-in itself on disk is carried as its three bytes, so it never reads as a backslash.
    QTest::newRow("real stand-in in a name")
        << QStringLiteral("C:\\x") + QChar(0xDCE2) + QChar(0xDCA7) + QChar(0xDCB5) << QByteArray("/x\xE2\xA7\xB5");
}

void tst_fileSystem::programAndHostPaths()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, host);
    const FileSystem fileSystem = rootLayout();

    QCOMPARE(fileSystem.hostPath(program), host);
    QCOMPARE(fileSystem.programPath(host), program);
    QCOMPARE(fileSystem.normalPath(program), program);
    // the same folder pasted as a native path
    QCOMPARE(fileSystem.normalPath(platform::decodeHostName(host)), program);
}

void tst_fileSystem::hostToProgramOnly_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("program");

    QTest::newRow("trailing slash") << QByteArray("/mnt/usb/") << "E:\\";
    QTest::newRow("doubled slashes and dot") << QByteArray("/home//me/./x") << "C:\\home\\me\\x";
    QTest::newRow("dot-dot out of a nested volume") << QByteArray("/mnt/usb/../x") << "D:\\x";
    QTest::newRow("dot-dot to a volume root") << QByteArray("/mnt/usb/..") << "D:\\";
    QTest::newRow("dot-dot above the root") << QByteArray("/../home") << "C:\\home";
    QTest::newRow("relative") << QByteArray("home/me") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("backslash ending a name") << QByteArray("/home/a\\") << QStringLiteral("C:\\home\\a\u29F5");
}

void tst_fileSystem::hostToProgramOnly()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, program);

    QCOMPARE(rootLayout().programPath(host), program);
}

void tst_fileSystem::hostPathKeepsLooseForms()
{
    const FileSystem fileSystem = rootLayout();

    QCOMPARE(fileSystem.hostPath(QStringLiteral("c:\\Home")), QByteArray("/Home"));
    QCOMPARE(fileSystem.hostPath(QStringLiteral("D:\\a\\\\b\\")), QByteArray("/mnt/a/b"));
    QCOMPARE(fileSystem.hostPath(QStringLiteral("E:")), QByteArray("/mnt/usb"));
}

void tst_fileSystem::testDrivesMapToTheirFolders_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("host");

    QTest::newRow("C: root") << "C:\\"
                             << "{root}/c";
    QTest::newRow("C: file") << "C:\\Pics\\a.jpg"
                             << "{root}/c/Pics/a.jpg";
    QTest::newRow("D: root") << "D:\\"
                             << "{root}/d";
    QTest::newRow("D: folder") << "D:\\DCIM"
                               << "{root}/d/DCIM";
    QTest::newRow("E: without medium") << "E:\\x"
                                       << "{root}/no-medium/x";
}

void tst_fileSystem::testDrivesMapToTheirFolders()
{
    QFETCH(QString, program);
    QFETCH(QString, host);
    TestServices s;
    const QByteArray hostPath = QFile::encodeName(withRoot(s, host));

    QCOMPARE(s.fileSystem.hostPath(program), hostPath);
    QCOMPARE(s.fileSystem.programPath(hostPath), program);
}

void tst_fileSystem::driveLettersIgnoreCase()
{
    TestServices s;
    const platform::FileSystem &fileSystem = s.fileSystem;

    QCOMPARE(fileSystem.drives().first().letter, QChar(u'C'));
    QVERIFY(fileSystem.drive(u'd'));
    QCOMPARE(fileSystem.drive(u'd')->volumeName, QStringLiteral("CARD"));
    QCOMPARE(fileSystem.drive(u'd')->mountPoint, fileSystem.drive(u'D')->mountPoint);
    QVERIFY(!fileSystem.drive(u'Q'));
    QCOMPARE(fileSystem.hostPath(QStringLiteral("d:\\x")), fileSystem.hostPath(QStringLiteral("D:\\x")));
    // sibling folders whose names share a beginning do not belong to the drive
    QCOMPARE(fileSystem.programPath(QFile::encodeName(rootPath(s) + QStringLiteral("/cc/x"))), QString());
    QCOMPARE(fileSystem.programPath(QFile::encodeName(rootPath(s))), QString());
}

void tst_fileSystem::mountedDrivesStartWithRoot()
{
    const QList<platform::Drive> drives = FileSystem::mountedDrives();

    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first().letter, QChar(u'C'));
    QCOMPARE(drives.first().mountPoint, QByteArray("/"));
    for (qsizetype i = 1; i < drives.size(); ++i) {
        QCOMPARE(drives[i].letter, QChar(char16_t(u'C' + i)));
        const QByteArray &point = drives[i].mountPoint;
        QVERIFY2(point.startsWith("/media/") || point.startsWith("/run/media/") || point.startsWith("/mnt"),
            point.constData());
        if (i > 1)
            QVERIFY(drives[i - 1].mountPoint < point);
    }
}

void tst_fileSystem::assignLetters_data()
{
    QTest::addColumn<QList<QByteArray>>("mounted");
    QTest::addColumn<QList<QByteArray>>("before"); // mount points of D:, E:, ... as known so far
    QTest::addColumn<QString>("letters"); // letter and volume name of each drive, in letter order

    QTest::newRow("first look, mount-point order")
        << QList<QByteArray>{"/media/me/USB", "/media/me/CARD"} << QList<QByteArray>{} << "C/ DCARD EUSB";
    QTest::newRow("a card put in later takes the next free letter") << QList<QByteArray>{"/media/me/USB",
        "/media/me/CARD"} << QList<QByteArray>{"/media/me/USB"} << "C/ DUSB ECARD";
    QTest::newRow("taking one out leaves the others' letters")
        << QList<QByteArray>{"/media/me/USB"} << QList<QByteArray>{"/media/me/CARD", "/media/me/USB"} << "C/ EUSB";
    QTest::newRow("a free letter is used again")
        << QList<QByteArray>{"/media/me/USB", "/mnt/disk"} << QList<QByteArray>{"/media/me/CARD", "/media/me/USB"}
        << "C/ Ddisk EUSB";
    QTest::newRow("nothing mounted") << QList<QByteArray>{} << QList<QByteArray>{"/media/me/USB"} << "C/";
}

void tst_fileSystem::assignLetters()
{
    QFETCH(QList<QByteArray>, mounted);
    QFETCH(QList<QByteArray>, before);
    QFETCH(QString, letters);

    QList<platform::Drive> known{{u'C', "/", QStringLiteral("/")}};
    for (const QByteArray &point : before)
        known.append({QChar(char16_t(u'C' + known.size())), point, QString()});
    QStringList described;
    QList<platform::Volume> volumes;
    for (const QByteArray &point : mounted)
        volumes.append({point, {}, {}});
    for (const platform::Drive &d : platform::assignLetters(volumes, known, {}))
        described.append(d.letter + d.volumeName);
    QCOMPARE(described.join(u' '), letters);
}

void tst_fileSystem::twentyFourVolumesAtMost()
{
    QList<platform::Volume> volumes;
    for (int i = 0; i < 30; ++i)
        volumes.append({"/mnt/v" + QByteArray::number(100 + i), {}, {}});
    const QList<platform::Drive> drives = platform::assignLetters(volumes, {}, {});
    QCOMPARE(drives.size(), 24); // C: to Z:
    QCOMPARE(drives.last().letter, QChar(u'Z'));
}

void tst_fileSystem::normalPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("root") << "C:\\"
                          << "C:\\";
    QTest::newRow("lower-case letter") << "c:\\Pics"
                                       << "C:\\Pics";
    QTest::newRow("forward slashes") << "C:/Pics/2024/"
                                     << "C:\\Pics\\2024";
    QTest::newRow("doubled and trailing backslashes") << "C:\\Pics\\\\2024\\\\"
                                                      << "C:\\Pics\\2024";
    QTest::newRow("dot and dot-dot") << "C:\\Pics\\.\\old\\..\\2024"
                                     << "C:\\Pics\\2024";
    QTest::newRow("above the root") << "C:\\..\\..\\Pics"
                                    << "C:\\Pics";
    QTest::newRow("bare drive") << "C:"
                                << "C:\\";
    QTest::newRow("drive-relative") << "C:Pics"
                                    << "C:\\Pics";
    QTest::newRow("other drive bare") << "d:"
                                      << "D:\\";
    QTest::newRow("drive without medium") << "E:\\DCIM"
                                          << "E:\\DCIM";
    QTest::newRow("native folder") << "{root}/c/Pics"
                                   << "C:\\Pics";
    QTest::newRow("native drive folder") << "{root}/d"
                                         << "D:\\";
    QTest::newRow("native with dot-dot") << "{root}/d/../c/Pics"
                                         << "C:\\Pics";
    QTest::newRow("native with trailing slash") << "{root}/d/DCIM/"
                                                << "D:\\DCIM";
}

void tst_fileSystem::normalPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestServices s;

    QCOMPARE(s.fileSystem.normalPath(withRoot(s, path)), expected);
}

void tst_fileSystem::relativeToWorkingFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bare working drive") << "E:"
                                        << "E:\\DCIM";
    QTest::newRow("lower-case relative") << "e:100"
                                         << "E:\\DCIM\\100";
    QTest::newRow("up from the working folder") << "E:..\\Music"
                                                << "E:\\Music";
    QTest::newRow("dot") << "E:."
                         << "E:\\DCIM";
    QTest::newRow("absolute on the working drive") << "E:\\x"
                                                   << "E:\\x";
    QTest::newRow("other drive bare") << "C:"
                                      << "C:\\";
    QTest::newRow("other drive relative") << "c:home"
                                          << "C:\\home";
    QTest::newRow("drive holding the working drive") << "D:"
                                                     << "D:\\";
}

void tst_fileSystem::relativeToWorkingFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    QCOMPARE(rootLayout("/mnt/usb/DCIM").normalPath(path), expected);
}

void tst_fileSystem::workingAndProgramFolders()
{
    const FileSystem fileSystem = rootLayout("/mnt/usb/DCIM/", "/opt/zel");

    QCOMPARE(fileSystem.workingFolder(), QStringLiteral("E:\\DCIM"));
    QCOMPARE(fileSystem.programFolder(), QStringLiteral("C:\\opt\\zel"));
    QCOMPARE(fileSystem.currentFolder(u'e'), QStringLiteral("E:\\DCIM"));
    QCOMPARE(fileSystem.currentFolder(u'D'), QStringLiteral("D:\\"));
}

void tst_fileSystem::badPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorNumber>("error");

    QTest::newRow("empty") << "" << ErrorNumber::BadFileName;
    QTest::newRow("no drive") << "Pics\\a.jpg" << ErrorNumber::BadFileName;
    QTest::newRow("network path") << "\\\\server\\share" << ErrorNumber::BadFileName;
    QTest::newRow("digit for a letter") << "1:\\Pics" << ErrorNumber::BadFileName;
    QTest::newRow("non-ASCII letter") << QStringLiteral("\u00c4:\\Pics") << ErrorNumber::BadFileName;
    QTest::newRow("colon first") << ":\\Pics" << ErrorNumber::BadFileName;
    QTest::newRow("native outside the drives") << "/" << ErrorNumber::BadFileName;
    QTest::newRow("native leaving the drives") << "{root}/c/../../x" << ErrorNumber::BadFileName;
    QTest::newRow("unknown drive") << "Q:\\Pics" << ErrorNumber::DeviceUnavailable;
    QTest::newRow("unknown bare drive") << "q:" << ErrorNumber::DeviceUnavailable;
    // A NUL would cut the host path short: C:\pics<NUL>\trip must not name C:\pics.
    QTest::newRow("NUL inside") << QStringLiteral("C:\\pics") + QChar(0) + QStringLiteral("\\trip")
                                << ErrorNumber::BadFileName;
    QTest::newRow("NUL at the end") << QStringLiteral("C:\\pics") + QChar(0) << ErrorNumber::BadFileName;
    QTest::newRow("NUL in a native path") << QStringLiteral("{root}/c") + QChar(0) << ErrorNumber::BadFileName;
    QTest::newRow("lone high surrogate") << QStringLiteral("C:\\a") + QChar(0xD83D) << ErrorNumber::BadFileName;
    QTest::newRow("lone low surrogate, no stray byte")
        << QStringLiteral("C:\\a") + QChar(0xDC41) << ErrorNumber::BadFileName;
}

void tst_fileSystem::badPaths()
{
    QFETCH(QString, path);
    QFETCH(ErrorNumber, error);
    TestServices s;
    path = withRoot(s, path);

    QCOMPARE(errorOf([&] {
        (void)s.fileSystem.normalPath(path);
    }),
        error);
    QCOMPARE(errorOf([&] {
        (void)s.fileSystem.hostPath(path);
    }),
        error);
    QCOMPARE(errorOf([&] {
        (void)s.fileSystem.attributes(path);
    }),
        error);
    qInfo("refused with error %d", int(error));
}

void tst_fileSystem::attributes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");

    namespace a = platform::attribute;
    QTest::newRow("drive root") << "C:\\" << a::directory;
    QTest::newRow("card root") << "D:\\" << a::directory;
    QTest::newRow("plain file") << "C:\\scene\\photo.jpg" << a::archive;
    QTest::newRow("hidden file") << "C:\\scene\\.hidden.jpg" << (a::archive | a::hidden);
    QTest::newRow("read-only file") << "C:\\scene\\locked.jpg" << (a::archive | a::readOnly);
    QTest::newRow("hidden read-only file") << "C:\\scene\\.locked" << (a::archive | a::hidden | a::readOnly);
    QTest::newRow("folder") << "C:\\scene\\Album" << a::directory;
    QTest::newRow("lower-case drive") << "c:\\scene\\Album" << a::directory;
    QTest::newRow("hidden folder") << "C:\\scene\\.thumbs" << (a::directory | a::hidden);
    QTest::newRow("read-only folder") << "C:\\scene\\ReadOnly" << (a::directory | a::readOnly);
    QTest::newRow("hidden read-only folder") << "C:\\scene\\.sealed" << (a::directory | a::hidden | a::readOnly);
    QTest::newRow("fifo") << "C:\\scene\\pipe" << a::system;
    QTest::newRow("socket") << "C:\\scene\\socket" << a::system;
    QTest::newRow("linked device") << "C:\\scene\\null" << (a::system | a::reparsePoint);
    QTest::newRow("linked folder") << "C:\\scene\\AlbumLink" << (a::directory | a::reparsePoint);
    QTest::newRow("linked file") << "C:\\scene\\photoLink.jpg" << (a::archive | a::reparsePoint);
    QTest::newRow("hidden linked folder") << "C:\\scene\\.hiddenLink" << (a::directory | a::hidden | a::reparsePoint);
    // the "." and ".." entries stand for folders, they are not hidden names
    QTest::newRow("folder's own entry") << "C:\\scene\\Album\\." << a::directory;
    QTest::newRow("parent entry") << "C:\\scene\\Album\\.." << a::directory;
}

void tst_fileSystem::attributes()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    TestServices s;
    QVERIFY(buildAttributeScene(s));

    int bits = -1;
    QCOMPARE(errorOf([&] {
        bits = s.fileSystem.attributes(path);
    }),
        std::nullopt);
    QCOMPARE(bits, expected);
}

void tst_fileSystem::unreadableAttributes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorNumber>("error");

    QTest::newRow("dangling link") << "C:\\scene\\broken" << ErrorNumber::FileNotFound;
    QTest::newRow("missing file") << "C:\\scene\\missing.jpg" << ErrorNumber::FileNotFound;
    QTest::newRow("inside a file") << "C:\\scene\\photo.jpg\\x" << ErrorNumber::FileNotFound;
    QTest::newRow("drive without medium") << "E:\\" << ErrorNumber::FileNotFound;
    QTest::newRow("unknown drive") << "Q:\\" << ErrorNumber::DeviceUnavailable;
}

void tst_fileSystem::unreadableAttributes()
{
    QFETCH(QString, path);
    QFETCH(ErrorNumber, error);
    TestServices s;
    QVERIFY(buildAttributeScene(s));

    QCOMPARE(errorOf([&] {
        (void)s.fileSystem.attributes(path);
    }),
        error);
}

void tst_fileSystem::isFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");

    QTest::newRow("drive root") << "C:\\" << true;
    QTest::newRow("folder") << "C:\\scene\\Album" << true;
    QTest::newRow("linked folder") << "C:\\scene\\AlbumLink" << true;
    QTest::newRow("read-only folder") << "C:\\scene\\ReadOnly" << true;
    QTest::newRow("file") << "C:\\scene\\photo.jpg" << false;
    QTest::newRow("fifo") << "C:\\scene\\pipe" << false;
    QTest::newRow("dangling link") << "C:\\scene\\broken" << false;
    QTest::newRow("missing") << "C:\\nothing" << false;
    QTest::newRow("drive without medium") << "E:\\" << false;
    QTest::newRow("unknown drive") << "Q:\\" << false;
    QTest::newRow("no drive") << "scene" << false;
}

void tst_fileSystem::isFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    TestServices s;
    QVERIFY(buildAttributeScene(s));

    QCOMPARE(s.fileSystem.isFolder(path), expected);
}

void tst_fileSystem::enumerationMasks_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("expected");

    const QStringList files{"a.jpg", "B.txt", "c.JPG"};
    const QStringList everything{".", "..", ".hidden.jpg", ".hsub", "a.jpg", "B.txt", "c.JPG", "Sub", "subLink"};
    QTest::newRow("plain files only") << "C:\\list\\*" << attribute::plainFiles << files;
    QTest::newRow("read-only and archive do not narrow")
        << "C:\\list\\*" << (attribute::readOnly | attribute::archive) << files;
    QTest::newRow("hidden") << "C:\\list\\*" << attribute::hidden
                            << QStringList{".hidden.jpg", "a.jpg", "B.txt", "c.JPG"};
    QTest::newRow("system") << "C:\\list\\*" << attribute::system << QStringList{"a.jpg", "B.txt", "c.JPG", "pipe"};
    QTest::newRow("directory") << "C:\\list\\*" << attribute::directory
                               << QStringList{".", "..", "a.jpg", "B.txt", "c.JPG", "Sub", "subLink"};
    QTest::newRow("directory and hidden") << "C:\\list\\*" << (attribute::directory | attribute::hidden) << everything;
    QTest::newRow("walk mask") << "C:\\list\\*" << attribute::walkMask << everything;
    QTest::newRow("everything but dangling links")
        << "C:\\list\\*" << (attribute::walkMask | attribute::system)
        << QStringList{".", "..", ".hidden.jpg", ".hsub", "a.jpg", "B.txt", "c.JPG", "pipe", "Sub", "subLink"};
    QTest::newRow("pattern ignores case")
        << "C:\\list\\*.jpg" << attribute::plainFiles << QStringList{"a.jpg", "c.JPG"};
    QTest::newRow("pattern with hidden") << "C:\\list\\*.JPG" << attribute::walkMask
                                         << QStringList{".hidden.jpg", "a.jpg", "c.JPG"};
    QTest::newRow("pattern over folders") << "C:\\list\\s*" << attribute::walkMask << QStringList{"Sub", "subLink"};
    QTest::newRow("folder with trailing backslash") << "C:\\list\\\\*" << attribute::plainFiles << files;
    QTest::newRow("no match") << "C:\\list\\*.bmp" << attribute::walkMask << QStringList{};
}

void tst_fileSystem::enumerationMasks()
{
    QFETCH(QString, pattern);
    QFETCH(int, mask);
    QFETCH(QStringList, expected);
    TestServices s;
    QVERIFY(buildListingScene(s));

    QCOMPARE(listed(s.fileSystem, pattern, mask), expected);
}

void tst_fileSystem::enumerationIgnoresCaseInOrder()
{
    TestServices s;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\order")) + '/';
    QVERIFY(makeFolder(at));
    for (const char *name : {"delta.jpg", "Charlie.jpg", "alpha.jpg", "Bravo.JPG", "ALPHA2.jpg"})
        QVERIFY(createFile(at + name));

    const QStringList expected{"alpha.jpg", "ALPHA2.jpg", "Bravo.JPG", "Charlie.jpg", "delta.jpg"};
    QCOMPARE(listed(s.fileSystem, QStringLiteral("C:\\order\\*"), attribute::plainFiles), expected);
}

// The order the file system gives, as a walk asks for it; the name order from the same one read.
void tst_fileSystem::enumerationAsEnumerated()
{
    TestServices s;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\order")) + '/';
    QVERIFY(makeFolder(at));
    for (const char *name : {"d", "b", "e", "a", "c"})
        QVERIFY(makeFolder(at + name));
    QStringList enumerated;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(at.constData()), closedir);
    while (const dirent *entry = dir ? readdir(dir.get()) : nullptr)
        enumerated.append(QString::fromLatin1(entry->d_name));
    enumerated.removeAll(QStringLiteral("."));
    enumerated.removeAll(QStringLiteral(".."));
    const QStringList byName{"a", "b", "c", "d", "e"};
    if (enumerated == byName)
        QSKIP("this file system lists the folder in name order: the two orders cannot be told apart");
    const QString pattern = QStringLiteral("C:\\order\\*");
    const auto inOrder = [&](EntryOrder order) {
        QStringList names;
        for (QString name = s.fileSystem.firstEntry(pattern, attribute::walkMask, order); !name.isEmpty();
             name = s.fileSystem.nextEntry()) {
            if (name != u"." && name != u"..")
                names.append(name);
        }
        return names;
    };

    const FileSystem::ReadScope scope(s.fileSystem, s.yield);
    const std::uint64_t before = s.fileSystem.folderReads();
    QCOMPARE(inOrder(EntryOrder::asEnumerated), enumerated);
    QCOMPARE(inOrder(EntryOrder::byName), byName);
    QCOMPARE(inOrder(EntryOrder::asEnumerated), enumerated);
    QCOMPARE(s.fileSystem.folderReads() - before, 1U);
}

void tst_fileSystem::enumerationOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // Names alike in their first eight bytes, and apart only after them, in case or length.
    QTest::newRow("letters past eight bytes")
        << QStringList{"abcdefghZ", "abcdefgha", "ABCDEFGHb"} << QStringList{"abcdefgha", "ABCDEFGHb", "abcdefghZ"};
    QTest::newRow("underscore before letters, past eight bytes")
        << QStringList{"abcdefghA", "abcdefgh_"} << QStringList{"abcdefgh_", "abcdefghA"};
    QTest::newRow("underscore before letters, early") << QStringList{"abcA", "abc_"} << QStringList{"abc_", "abcA"};
    QTest::newRow("lengths about eight") << QStringList{"abcdefghi", "abcdefg", "ABCDEFGH"}
                                         << QStringList{"abcdefg", "ABCDEFGH", "abcdefghi"};
    QTest::newRow("case alone apart, past eight bytes") << QStringList{"abcdefghij", "abcdefghIJ", "ABCDEFGHIJ"}
                                                        << QStringList{"ABCDEFGHIJ", "abcdefghIJ", "abcdefghij"};
    QTest::newRow("beside a name beyond ASCII")
        << QStringList{QStringLiteral("abcdefgh\u00e9"), "abcdefghe", "abcdefghF"}
        << QStringList{"abcdefghe", "abcdefghF", QStringLiteral("abcdefgh\u00e9")};
}

// Ignoring case, then by the exact text: upper before lower case, and punctuation by its code against the lower-case
// letters.
void tst_fileSystem::enumerationOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    TestServices s;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\order")) + '/';
    QVERIFY(makeFolder(at));
    for (const QString &name : names)
        QVERIFY(createFile(at + name.toUtf8()));

    QCOMPARE(listed(s.fileSystem, QStringLiteral("C:\\order\\*"), attribute::plainFiles), expected);
    const FileSystem::ReadScope scope(s.fileSystem, s.yield);
    QCOMPARE(listed(s.fileSystem, QStringLiteral("C:\\order\\*"), attribute::plainFiles), expected);
}

void tst_fileSystem::enumerationRestartsAndEnds()
{
    TestServices s;
    QVERIFY(buildListingScene(s));
    FileSystem &fileSystem = s.fileSystem;
    const QString pattern = QStringLiteral("C:\\list\\*");

    QCOMPARE(listed(fileSystem, pattern, attribute::plainFiles), listed(fileSystem, pattern, attribute::plainFiles));
    QCOMPARE(fileSystem.nextEntry(), QString());
    QCOMPARE(fileSystem.nextEntry(), QString());

    // a new enumeration drops the rest of the running one, even when it finds nothing
    QCOMPARE(fileSystem.firstEntry(pattern, attribute::plainFiles), QStringLiteral("a.jpg"));
    QCOMPARE(fileSystem.firstEntry(QStringLiteral("C:\\nothing\\*"), attribute::plainFiles), QString());
    QCOMPARE(fileSystem.nextEntry(), QString());
    QCOMPARE(fileSystem.firstEntry(pattern, attribute::plainFiles), QStringLiteral("a.jpg"));
    QCOMPARE(fileSystem.firstEntry(QStringLiteral("Q:\\*"), attribute::walkMask), QString());
    QCOMPARE(fileSystem.nextEntry(), QString());
    QCOMPARE(fileSystem.firstEntry(QStringLiteral("E:\\*"), attribute::walkMask), QString());
    QCOMPARE(fileSystem.nextEntry(), QString());
}

void tst_fileSystem::subfolders()
{
    TestServices s;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\tree")) + '/';
    QVERIFY(makeFolder(at) && makeFolder(at + "delta") && makeFolder(at + "Alpha") && makeFolder(at + ".hidden")
        && makeFolder(at + "charlie") && createFile(at + "bravo.jpg") && makeLink("Alpha", at + "Bravo")
        && makeLink("missing", at + "echo") && makeFifo(at + "foxtrot"));

    const QStringList expected{"Alpha", "Bravo", "charlie", "delta"};
    QCOMPARE(s.fileSystem.subfolders(QStringLiteral("C:\\tree")), expected);
    QCOMPARE(s.fileSystem.subfolders(QStringLiteral("C:\\nothing")), QStringList());
    QCOMPARE(s.fileSystem.subfolders(QStringLiteral("E:\\")), QStringList());
    QCOMPARE(s.fileSystem.subfolders(QStringLiteral("Q:\\")), QStringList());
}

void tst_fileSystem::countFiles_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<int>("expected");

    const QString pictures = QStringLiteral("C:\\count");
    QTest::newRow("both cases counted once") << pictures << QStringList{"*.jpg", "*.JPG"} << 3;
    QTest::newRow("one pattern ignores case") << pictures << QStringList{"*.jpg"} << 3;
    QTest::newRow("two kinds") << pictures << QStringList{"*.gif", "*.jpg"} << 4;
    QTest::newRow("single character") << pictures << QStringList{"?.jpg"} << 3;
    QTest::newRow("everything plain") << pictures << QStringList{"*"} << 4;
    QTest::newRow("no match") << pictures << QStringList{"*.bmp"} << 0;
    QTest::newRow("no patterns") << pictures << QStringList{} << 0;
    QTest::newRow("trailing backslash") << "C:\\count\\" << QStringList{"*.jpg"} << 3;
    QTest::newRow("missing folder") << "C:\\nothing" << QStringList{"*"} << 0;
    QTest::newRow("drive without medium") << "E:\\" << QStringList{"*"} << 0;
    QTest::newRow("unknown drive") << "Q:\\" << QStringList{"*"} << 0;
}

void tst_fileSystem::countFiles()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, patterns);
    QFETCH(int, expected);
    TestServices s;
    // hidden pictures, folders and FIFOs named like pictures are not plain files
    const QByteArray at = hostOf(s, QStringLiteral("C:\\count")) + '/';
    QVERIFY(makeFolder(at) && picture(at + "a.jpg") && picture(at + "b.JPG") && picture(at + "c.Jpg")
        && picture(at + ".d.jpg") && picture(at + "e.gif") && makeFolder(at + "f.jpg") && makeFifo(at + "g.jpg"));

    QCOMPARE(s.fileSystem.countFiles(folder, patterns), expected);
}

void tst_fileSystem::namesThatAreNotUtf8()
{
    TestServices s;
    FileSystem &fileSystem = s.fileSystem;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\raw")) + '/';
    const QList<QByteArray> hostNames{"caf\xE9.jpg", "ok\xC3\xA9.jpg", "\xFF\xFE.jpg"};
    const QByteArray folderName("\xE9t\xE9");
    RemoveOnExit created;
    created.paths = {at + hostNames[0], at + hostNames[2], at + folderName, at + folderName + "/inside.jpg"};
    QVERIFY(makeFolder(at));
    for (const QByteArray &name : hostNames)
        QVERIFY(createFile(at + name));
    QVERIFY(makeFolder(at + folderName) && createFile(at + folderName + "/inside.jpg"));

    QCOMPARE(fileSystem.countFiles(QStringLiteral("C:\\raw"), {QStringLiteral("*.jpg")}), 3);
    const QStringList names = listed(fileSystem, QStringLiteral("C:\\raw\\*.jpg"), attribute::plainFiles);
    const QStringList expected{QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".jpg"),
        QStringLiteral("ok\u00e9.jpg"),
        QString(QChar(0xDCFF)) + QChar(0xDCFE) + QStringLiteral(".jpg")};
    QCOMPARE(names, expected);

    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString program = QStringLiteral("C:\\raw\\") + names[i];
        const QByteArray host = fileSystem.hostPath(program);
        QCOMPARE(host, at + hostNames[i]);
        QCOMPARE(fileSystem.programPath(host), program);
        QCOMPARE(fileSystem.normalPath(program), program);
        QCOMPARE(fileSystem.attributes(program), platform::attribute::archive);
        const int fd = ::open(host.constData(), O_RDONLY);
        QVERIFY2(fd >= 0, host.constData());
        ::close(fd);
    }

    const QString folder = QStringLiteral("C:\\raw\\") + platform::decodeHostName(folderName);
    QCOMPARE(fileSystem.subfolders(QStringLiteral("C:\\raw")), QStringList{platform::decodeHostName(folderName)});
    QVERIFY(fileSystem.isFolder(folder));
    QCOMPARE(fileSystem.countFiles(folder, {QStringLiteral("*.jpg")}), 1);
    QCOMPARE(listed(fileSystem, folder + QStringLiteral("\\*"), attribute::plainFiles), QStringList{"inside.jpg"});
}

void tst_fileSystem::namesWithBackslashes()
{
    TestServices s;
    FileSystem &fileSystem = s.fileSystem;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\slash")) + '/';
    QVERIFY(makeFolder(at) && picture(at + "back\\slash.jpg") && createFile(at + "c.jpg")
        && makeFolder(at + "dir\\with\\backslashes") && picture(at + "dir\\with\\backslashes/in.jpg")
        && createFile(at + "real\xE2\xA7\xB5.jpg"));
    const QString backSlash = QStringLiteral("back\u29F5slash.jpg");
    const QString folder = QStringLiteral("dir\u29F5with\u29F5backslashes");
    const QString realStandIn = QStringLiteral("real") + QChar(0xDCE2) + QChar(0xDCA7) + QChar(0xDCB5) + u".jpg"_qs;

    QCOMPARE(listed(fileSystem, QStringLiteral("C:\\slash\\*"), attribute::walkMask),
        (QStringList{".", "..", backSlash, "c.jpg", folder, realStandIn}));
    QCOMPARE(fileSystem.countFiles(QStringLiteral("C:\\slash"), {QStringLiteral("*.jpg")}), 3);
    QCOMPARE(fileSystem.subfolders(QStringLiteral("C:\\slash")), QStringList{folder});

    const QString picturePath = QStringLiteral("C:\\slash\\") + backSlash;
    QCOMPARE(fileSystem.hostPath(picturePath), at + "back\\slash.jpg");
    QCOMPARE(fileSystem.programPath(at + "back\\slash.jpg"), picturePath);
    QCOMPARE(fileSystem.normalPath(picturePath), picturePath);
    QCOMPARE(fileSystem.attributes(picturePath), platform::attribute::archive);
    QCOMPARE(fileSystem.hostPath(QStringLiteral("C:\\slash\\") + realStandIn), at + "real\xE2\xA7\xB5.jpg");

    const QString folderPath = QStringLiteral("C:\\slash\\") + folder;
    QVERIFY(fileSystem.isFolder(folderPath));
    QCOMPARE(fileSystem.countFiles(folderPath, {QStringLiteral("*.jpg")}), 1);
    QCOMPARE(listed(fileSystem, folderPath + QStringLiteral("\\*"), attribute::plainFiles), QStringList{"in.jpg"});
    // typed with the stand-in, as the folder list shows it
    QCOMPARE(fileSystem.normalPath(QStringLiteral("c:/slash/") + folder + u"/"_qs), folderPath);
    qInfo("names with a backslash listed, counted and opened, the backslash shown as U+29F5; a real U+29F5 kept");
}

void tst_fileSystem::matchesWildcard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    QTest::newRow("ending") << "a.jpg"
                            << "*.jpg" << true;
    QTest::newRow("upper-case name") << "A.JPG"
                                     << "*.jpg" << true;
    QTest::newRow("upper-case pattern") << "a.jpg"
                                        << "*.JPG" << true;
    QTest::newRow("mixed case") << "c.Jpg"
                                << "*.jPG" << true;
    QTest::newRow("non-ASCII case") << QStringLiteral("\u00c4pfel.jpg") << QStringLiteral("\u00e4PFEL.*") << true;
    QTest::newRow("longer ending") << "a.jpeg"
                                   << "*.jpg" << false;
    QTest::newRow("ending cut short") << "a.jpg"
                                      << "*.jp" << false;
    QTest::newRow("star matches nothing") << "a.jpg"
                                          << "a.jpg*" << true;
    QTest::newRow("star alone") << "anything at all"
                                << "*" << true;
    QTest::newRow("star on empty name") << ""
                                        << "*" << true;
    QTest::newRow("empty both") << ""
                                << "" << true;
    QTest::newRow("empty pattern") << "a"
                                   << "" << false;
    QTest::newRow("question mark") << "abc"
                                   << "a?c" << true;
    QTest::newRow("question mark needs a character") << "ac"
                                                     << "a?c" << false;
    QTest::newRow("question mark takes one") << "abbc"
                                             << "a?c" << false;
    QTest::newRow("question marks against short name") << "a"
                                                       << "??" << false;
    QTest::newRow("stars and question marks") << "ab"
                                              << "*?*?*" << true;
    QTest::newRow("last of repeated ending") << "x.tar.gz"
                                             << "*.gz" << true;
    QTest::newRow("ending not last") << "x.gz.tar"
                                     << "*.gz" << false;
    QTest::newRow("backtracking") << "abcabd"
                                  << "*abd" << true;
    QTest::newRow("several stars") << "aXbXc"
                                   << "a*b*c" << true;
    QTest::newRow("several stars, no match") << "aXbXd"
                                             << "a*b*c" << false;
    QTest::newRow("plain name") << "Photo.jpg"
                                << "photo.JPG" << true;
    QTest::newRow("plain name differs") << "Photo1.jpg"
                                        << "photo.jpg" << false;
}

void tst_fileSystem::matchesWildcard()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);

    QCOMPARE(platform::matchesWildcard(name, pattern), expected);
}

void tst_fileSystem::hostNameRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const auto stray = [](std::initializer_list<int> bytes) {
        QString text;
        for (int byte : bytes)
            text.append(QChar(char16_t(0xDC00 + byte)));
        return text;
    };
    QTest::newRow("ASCII") << QByteArray("photo 1.jpg") << "photo 1.jpg";
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << QStringLiteral("\u00e9");
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << QStringLiteral("\u20ac");
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("pair whose low half looks like a stray code")
        << QByteArray("\xF0\x9F\x92\xAF") << QString::fromUcs4(U"\U0001F4AF", 1);
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\U0010FFFF", 1);
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << QStringLiteral("\ud7ff");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << QStringLiteral("caf") + stray({0xE9});
    QTest::newRow("stray between letters") << QByteArray("a\xE9z") << "a" + stray({0xE9}) + "z";
    QTest::newRow("lone continuation") << QByteArray("\x80") << stray({0x80});
    QTest::newRow("invalid lead bytes") << QByteArray("\xFE\xFF\xF5") << stray({0xFE, 0xFF, 0xF5});
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << stray({0xC0, 0xAF});
    QTest::newRow("overlong two bytes, highest") << QByteArray("\xC1\xBF") << stray({0xC1, 0xBF});
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << stray({0xE0, 0x80, 0xAF});
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << stray({0xF0, 0x80, 0x80, 0xAF});
    QTest::newRow("high surrogate encoded") << QByteArray("\xED\xA0\x80") << stray({0xED, 0xA0, 0x80});
    QTest::newRow("low surrogate encoded") << QByteArray("\xED\xBF\xBF") << stray({0xED, 0xBF, 0xBF});
    QTest::newRow("stray code's own encoding") << QByteArray("\xED\xB3\xA9") << stray({0xED, 0xB3, 0xA9});
    QTest::newRow("above the highest code point") << QByteArray("\xF4\x90\x80\x80") << stray({0xF4, 0x90, 0x80, 0x80});
    QTest::newRow("truncated at the end") << QByteArray("x\xE2\x82") << "x" + stray({0xE2, 0x82});
    QTest::newRow("truncated before a letter") << QByteArray("\xF0\x9F\x98z") << stray({0xF0, 0x9F, 0x98}) + "z";
    QTest::newRow("valid after stray") << QByteArray("\xE9\xC3\xA9") << stray({0xE9}) + QStringLiteral("\u00e9");
}

void tst_fileSystem::hostNameRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(platform::decodeHostName(bytes), text);
    QCOMPARE(platform::encodeHostName(text), bytes);
}

void tst_fileSystem::hostFileNameRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QChar standIn(platform::backslashStandIn);
    const QString realStandIn = QString(QChar(0xDCE2)) + QChar(0xDCA7) + QChar(0xDCB5);
    QTest::newRow("plain") << QByteArray("photo 1.jpg") << "photo 1.jpg";
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("one backslash") << QByteArray("back\\slash.jpg") << u"back"_qs + standIn + u"slash.jpg"_qs;
    QTest::newRow("backslashes only") << QByteArray("\\\\") << QString(2, standIn);
    QTest::newRow("real stand-in") << QByteArray("a\xE2\xA7\xB5") << u"a"_qs + realStandIn;
    QTest::newRow("stand-in and backslash") << QByteArray("\xE2\xA7\xB5\\") << realStandIn + standIn;
    QTest::newRow("backslash beside a stray byte") << QByteArray("\xE9\\") << QString(QChar(0xDCE9)) + standIn;
    QTest::newRow("backslash beside UTF-8") << QByteArray("caf\xC3\xA9\\") << QStringLiteral("caf\u00e9") + standIn;
    QTest::newRow("neighbour of the stand-in") << QByteArray("\xE2\xA7\xB4") << QStringLiteral("\u29F4");
}

void tst_fileSystem::hostFileNameRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(platform::decodeHostFileName(bytes), text);
    QCOMPARE(platform::encodeHostFileName(text), bytes);
    QVERIFY(!text.contains(u'\\'));
}

void tst_fileSystem::hostNameText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("plain") << "C:\\pics" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("stray bytes") << QString(QChar(0xDC80)) + QChar(0xDCFF) << true;
    QTest::newRow("pair") << QString::fromUcs4(U"\U0001F4AF", 1) << true;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
    QTest::newRow("NUL between letters") << QStringLiteral("a") + QChar(0) + u"b"_qs << false;
    QTest::newRow("high surrogate at the end") << QStringLiteral("a") + QChar(0xD800) << false;
    QTest::newRow("high surrogate before a letter") << QString(QChar(0xDBFF)) + u"b"_qs << false;
    QTest::newRow("two high surrogates") << QString(QChar(0xD800)) + QChar(0xD800) << false;
    QTest::newRow("low surrogate below the stray bytes") << QString(QChar(0xDC7F)) << false;
    QTest::newRow("low surrogate above the stray bytes") << QString(QChar(0xDD00)) << false;
    QTest::newRow("other control characters") << QStringLiteral("a\n\t\x7f") << true;
}

void tst_fileSystem::hostNameText()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);

    QCOMPARE(platform::isHostNameText(text), expected);
}

enum class Scopes {
    None,
    One,
    Nested,
    OneAfterAnother,
};
Q_DECLARE_METATYPE(Scopes)

void tst_fileSystem::readScopeReadsEachFolderOnce_data()
{
    QTest::addColumn<Scopes>("scopes");
    QTest::addColumn<int>("reads");

    QTest::newRow("no scope: every use reads") << Scopes::None << 6;
    QTest::newRow("one scope") << Scopes::One << 1;
    QTest::newRow("nested scopes share the read") << Scopes::Nested << 1;
    QTest::newRow("a scope's reads end with it") << Scopes::OneAfterAnother << 2;
}

void tst_fileSystem::readScopeReadsEachFolderOnce()
{
    QFETCH(Scopes, scopes);
    QFETCH(int, reads);
    TestServices s;
    QVERIFY(buildListingScene(s));
    FileSystem &fileSystem = s.fileSystem;
    // Every use a census, a folder list, a walk and a listing make of one folder, spelt as each of them spells it.
    const auto firstHalf = [&] {
        QCOMPARE(listed(fileSystem, QStringLiteral("C:\\list\\*"), attribute::walkMask).size(), 9);
        QCOMPARE(listed(fileSystem, QStringLiteral("C:\\list\\*"), attribute::plainFiles),
            QStringList({"a.jpg", "B.txt", "c.JPG"}));
        QCOMPARE(fileSystem.subfolders(QStringLiteral("C:\\list")), QStringList({"Sub", "subLink"}));
    };
    const auto secondHalf = [&] {
        QCOMPARE(fileSystem.countFiles(QStringLiteral("C:\\list"), {"*.jpg", "*.JPG"}), 2);
        QCOMPARE(fileSystem.countFiles(QStringLiteral("C:\\list\\"), {"*.gif", "*.GIF"}), 0);
        QCOMPARE(fileSystem.countFiles(QStringLiteral("c:\\list"), {"*.txt"}), 1);
    };
    const std::uint64_t before = fileSystem.folderReads();
    switch (scopes) {
    case Scopes::None:
        firstHalf();
        secondHalf();
        break;
    case Scopes::One: {
        const FileSystem::ReadScope scope(fileSystem, s.yield);
        firstHalf();
        secondHalf();
        break;
    }
    case Scopes::Nested: {
        const FileSystem::ReadScope outer(fileSystem, s.yield);
        {
            const FileSystem::ReadScope inner(fileSystem, s.yield);
            firstHalf();
        }
        secondHalf();
        break;
    }
    case Scopes::OneAfterAnother: {
        const FileSystem::ReadScope first(fileSystem, s.yield);
        firstHalf();
    }
        {
            const FileSystem::ReadScope second(fileSystem, s.yield);
            secondHalf();
        }
        break;
    }
    QCOMPARE(int(fileSystem.folderReads() - before), reads);
}

enum class Change {
    FileAdded,
    FileRemoved,
    FolderRemoved,
};
Q_DECLARE_METATYPE(Change)

void tst_fileSystem::readScopeSeesLaterChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("countAfter");

    QTest::newRow("picture added") << Change::FileAdded << 3;
    QTest::newRow("picture removed") << Change::FileRemoved << 1;
    QTest::newRow("folder removed") << Change::FolderRemoved << 0;
}

void tst_fileSystem::readScopeSeesLaterChanges()
{
    QFETCH(Change, change);
    QFETCH(int, countAfter);
    TestServices s;
    QVERIFY(buildListingScene(s));
    FileSystem &fileSystem = s.fileSystem;
    const QString folder = QStringLiteral("C:\\list");
    const QByteArray at = hostOf(s, folder) + '/';
    const QStringList pictures{"*.jpg"};

    {
        const FileSystem::ReadScope scope(fileSystem, s.yield);
        QCOMPARE(fileSystem.countFiles(folder, pictures), 2);
    }
    switch (change) {
    case Change::FileAdded:
        QVERIFY(createFile(at + "d.jpg"));
        break;
    case Change::FileRemoved:
        QVERIFY(::unlink((at + "a.jpg").constData()) == 0);
        break;
    case Change::FolderRemoved:
        QVERIFY(QDir(QFile::decodeName(at)).removeRecursively());
        break;
    }
    const FileSystem::ReadScope scope(fileSystem, s.yield);
    QCOMPARE(fileSystem.countFiles(folder, pictures), countAfter);
    QCOMPARE(listed(fileSystem, folder + QStringLiteral("\\*.jpg"), attribute::plainFiles).size(), countAfter);
    if (change == Change::FolderRemoved) {
        // gone within the scope too: a folder read, then removed, is not served from the read
        QVERIFY(makeFolder(at) && createFile(at + "e.jpg"));
        QCOMPARE(fileSystem.countFiles(folder, pictures), 1);
        QVERIFY(QDir(QFile::decodeName(at)).removeRecursively());
        QCOMPARE(fileSystem.countFiles(folder, pictures), 0);
        QCOMPARE(fileSystem.firstEntry(folder + QStringLiteral("\\*"), attribute::walkMask), QString());
    }
}

void tst_fileSystem::scopedEnumerationMasks_data()
{
    enumerationMasks_data();
}

void tst_fileSystem::scopedEnumerationMasks()
{
    QFETCH(QString, pattern);
    QFETCH(int, mask);
    QFETCH(QStringList, expected);
    TestServices s;
    QVERIFY(buildListingScene(s));
    const FileSystem::ReadScope scope(s.fileSystem, s.yield);

    // every mask and pattern over the one read, in any order of use
    QCOMPARE(listed(s.fileSystem, QStringLiteral("C:\\list\\*"), attribute::walkMask | attribute::system).size(), 10);
    QCOMPARE(listed(s.fileSystem, pattern, mask), expected);
    QCOMPARE(listed(s.fileSystem, pattern, mask), expected);
}

void tst_fileSystem::largeFolderOrderAndCount_data()
{
    QTest::addColumn<bool>("scoped");

    QTest::newRow("fresh reads") << false;
    QTest::newRow("in a scope") << true;
}

void tst_fileSystem::largeFolderOrderAndCount()
{
    QFETCH(bool, scoped);
    TestServices s;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\crowd")) + '/';
    QVERIFY(makeFolder(at));
    // Enough names for many slices of the read and many runs of the sort; names that differ only in case, in
    // length, by accents, by underscores and digits that sort between the letters, and bytes that are not UTF-8.
    const QStringList stems{"img", "IMG", "Img_", "élan", "Élan", "zürich", "Zebra", "a", "A", "_x", "0"};
    const QStringList endings{".jpg", ".JPG", ".gif", ".Bmp", ".txt", ""};
    QStringList names;
    QSet<QString> made;
    for (int i = 0; i < 3100; ++i) {
        const QString name = stems[i % stems.size()] + QString::number(i % 1000) + endings[(i / 7) % endings.size()];
        if (made.contains(name))
            continue;
        made.insert(name);
        names.append(name);
        QVERIFY(createFile(at + name.toUtf8()));
    }
    RemoveOnExit stray;
    stray.paths.append(at + "stray\xff.jpg");
    QVERIFY(createFile(stray.paths.back()));
    names.append(platform::decodeHostName("stray\xff.jpg"));
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    const int pictures = int(std::count_if(names.begin(), names.end(), [](const QString &name) {
        return name.endsWith(u".jpg", Qt::CaseInsensitive) || name.endsWith(u".gif", Qt::CaseInsensitive);
    }));

    std::optional<FileSystem::ReadScope> scope;
    if (scoped)
        scope.emplace(s.fileSystem, s.yield);
    QCOMPARE(listed(s.fileSystem, QStringLiteral("C:\\crowd\\*"), attribute::plainFiles), names);
    QCOMPARE(s.fileSystem.countFiles(QStringLiteral("C:\\crowd"), {"*.jpg", "*.JPG", "*.gif"}), pictures);
}

void tst_fileSystem::yieldDuringReadKeepsEachEnumeration()
{
    TestServices s;
    FileSystem &fileSystem = s.fileSystem;
    const QByteArray big = hostOf(s, QStringLiteral("C:\\big")) + '/';
    QVERIFY(makeFolder(big));
    QStringList bigNames;
    for (int i = 0; i < 2000; ++i) {
        bigNames.append(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(createFile(big + bigNames.back().toLatin1()));
    }
    const QByteArray small = hostOf(s, QStringLiteral("C:\\small")) + '/';
    QVERIFY(makeFolder(small) && createFile(small + "b.jpg") && createFile(small + "a.jpg"));

    // In every yield of the big folder's read and sort, another handler enumerates the small one, in a scope of
    // its own, and once the big one too.
    int handlers = 0;
    QTimer other;
    other.setInterval(0);
    QObject::connect(&other, &QTimer::timeout, &other, [&] {
        const FileSystem::ReadScope scope(fileSystem, s.yield);
        ++handlers;
        QCOMPARE(
            listed(fileSystem, QStringLiteral("C:\\small\\*"), attribute::plainFiles), QStringList({"a.jpg", "b.jpg"}));
        if (handlers == 3)
            QCOMPARE(listed(fileSystem, QStringLiteral("C:\\big\\*"), attribute::plainFiles).size(), bigNames.size());
    });
    other.start();
    const FileSystem::ReadScope scope(fileSystem, s.yield);
    const QStringList bigListed = listed(fileSystem, QStringLiteral("C:\\big\\*"), attribute::plainFiles);
    other.stop();

    QVERIFY(handlers >= 3);
    QCOMPARE(bigListed, bigNames);
}

void tst_fileSystem::noScopeNoYield()
{
    TestServices s;
    const QByteArray big = hostOf(s, QStringLiteral("C:\\big")) + '/';
    QVERIFY(makeFolder(big));
    for (int i = 0; i < 1000; ++i)
        QVERIFY(createFile(big + QByteArray::number(i) + ".jpg"));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
    });

    QCOMPARE(listed(s.fileSystem, QStringLiteral("C:\\big\\*"), attribute::plainFiles).size(), 1000);
    QCOMPARE(s.fileSystem.countFiles(QStringLiteral("C:\\big"), {"*.jpg"}), 1000);
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
}

// A walk asks for the attributes of each entry its enumeration returns: the answer from the read must be the
// answer from the disk, for every kind of entry.
void tst_fileSystem::attributesDuringEnumeration()
{
    TestServices s;
    QVERIFY(buildAttributeScene(s));
    FileSystem &fileSystem = s.fileSystem;
    const QString folder = QStringLiteral("C:\\scene");
    QMap<QString, int> expected;
    for (const QString &name :
        listed(fileSystem, folder + QStringLiteral("\\*"), attribute::walkMask | attribute::system)) {
        if (name != u"." && name != u"..")
            expected.insert(name, fileSystem.attributes(folder + u'\\' + name));
    }
    QCOMPARE(expected.size(), 14);

    const FileSystem::ReadScope scope(fileSystem, s.yield);
    QMap<QString, int> during;
    for (QString name = fileSystem.firstEntry(folder + QStringLiteral("\\*"), attribute::walkMask | attribute::system);
         !name.isEmpty();
         name = fileSystem.nextEntry()) {
        if (name != u"." && name != u"..")
            during.insert(name, fileSystem.attributes(folder + u'\\' + name));
    }
    QCOMPARE(during, expected);
}

// A file system that keeps no entry types (DT_UNKNOWN) still gives every entry its kind, by a look-up: the same bits
// as its own type gives, and the same as its attributes but for read-only and hidden, which the name tells.
void tst_fileSystem::entryTypeWithoutDirentType()
{
    TestServices s;
    QVERIFY(buildAttributeScene(s));
    const QByteArray at = hostOf(s, QStringLiteral("C:\\scene"));
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(at.constData()), closedir);
    QVERIFY(dir);
    int seen = 0;
    while (const dirent *entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        ++seen;
        const std::optional<int> unknown = platform::directoryEntryBits(dirfd(dir.get()), entry->d_name, DT_UNKNOWN);
        QCOMPARE(unknown, platform::directoryEntryBits(dirfd(dir.get()), entry->d_name, entry->d_type));
        const QString path = QStringLiteral("C:\\scene\\") + QString::fromLatin1(name);
        if (name == "broken") {
            QVERIFY(!unknown); // a link to nothing is no entry of any kind
            continue;
        }
        QVERIFY2(unknown, name.constData());
        QCOMPARE(*unknown, s.fileSystem.attributes(path) & ~(attribute::readOnly | attribute::hidden));
    }
    QCOMPARE(seen, 15);
}

void tst_fileSystem::filteredEnumeration_data()
{
    QTest::addColumn<QByteArray>("hostName");
    QTest::addColumn<QStringList>("anyOf");
    QTest::addColumn<bool>("returned");

    const QStringList pictures{"*jpg", "*gif", "*bmp"};
    QTest::newRow("ASCII") << QByteArray("photo.JPG") << pictures << true;
    QTest::newRow("no ending") << QByteArray("photo.txt") << pictures << false;
    QTest::newRow("shorter than the ending") << QByteArray("pg") << pictures << false;
    QTest::newRow("stray byte before the ending") << QByteArray("photo\xff.jpg") << pictures << true;
    QTest::newRow("stray byte after the ending") << QByteArray("photo.jpg\xff") << pictures << false;
    QTest::newRow("lone lead byte in the ending") << QByteArray("photo.JP\xc7") << pictures << false;
    QTest::newRow("UTF-8 before the ending") << QByteArray("caf\xc3\xa9.Gif") << pictures << true;
    QTest::newRow("full-width letters") << QByteArray("x.\xef\xbd\x8a\xef\xbd\x90\xef\xbd\x87") << pictures << false;
    QTest::newRow("backslash before the ending") << QByteArray("back\\slash.bmp") << pictures << true;
    QTest::newRow("backslash at the end") << QByteArray("photo.jpg\\") << pictures << false;
    QTest::newRow("the stand-in's own bytes") << QByteArray("\xe2\xa7\xb5jpg") << pictures << true;
    // The Kelvin sign folds to k: only its text can tell, not its bytes.
    QTest::newRow("folding beyond ASCII") << QByteArray("x\xe2\x84\xaa") << QStringList{"*k"} << true;
}

// Names passed over by their bytes as read are exactly those the patterns do not match in their text, in either
// order, read afresh or in a scope.
void tst_fileSystem::filteredEnumeration()
{
    QFETCH(QByteArray, hostName);
    QFETCH(QStringList, anyOf);
    QFETCH(bool, returned);
    TestServices s;
    const QByteArray at = hostOf(s, QStringLiteral("C:\\f")) + '/';
    RemoveOnExit created;
    created.paths = {at, at + hostName, at + "other.txt"};
    QVERIFY(makeFolder(at) && createFile(at + hostName) && createFile(at + "other.txt"));
    const QString name = platform::decodeHostFileName(hostName);
    QCOMPARE(std::any_of(anyOf.begin(),
                 anyOf.end(),
                 [&](const QString &pattern) {
                     return platform::matchesWildcard(name, pattern);
                 }),
        returned);
    const platform::EntryFilter filter{.foldersOnly = false, .anyOf = anyOf};
    const auto filtered = [&](EntryOrder order) {
        QStringList names;
        for (QString n = s.fileSystem.firstEntry(QStringLiteral("C:\\f\\*"), attribute::plainFiles, order, filter);
             !n.isEmpty();
             n = s.fileSystem.nextEntry())
            names.append(n);
        return names;
    };
    const QStringList expected = returned ? QStringList{name} : QStringList{};

    QCOMPARE(filtered(EntryOrder::byName), expected);
    QCOMPARE(filtered(EntryOrder::asEnumerated), expected);
    const FileSystem::ReadScope scope(s.fileSystem, s.yield);
    QCOMPARE(filtered(EntryOrder::byName), expected);
    QCOMPARE(filtered(EntryOrder::asEnumerated), expected);
}

// Folders only: the plain files and special entries are passed over, the folders' type bits stay at hand.
void tst_fileSystem::foldersOnlyEnumeration()
{
    TestServices s;
    QVERIFY(buildListingScene(s));
    const platform::EntryFilter filter{.foldersOnly = true, .anyOf = {}};
    QMap<QString, int> found;
    for (QString n = s.fileSystem.firstEntry(
             QStringLiteral("C:\\list\\*"), attribute::walkMask | attribute::system, EntryOrder::byName, filter);
         !n.isEmpty();
         n = s.fileSystem.nextEntry())
        found.insert(n, s.fileSystem.entryTypeBits());

    const QMap<QString, int> expected{{".", attribute::directory},
        {"..", attribute::directory},
        {".hsub", attribute::directory | attribute::hidden},
        {"Sub", attribute::directory},
        {"subLink", attribute::directory | attribute::reparsePoint}};
    QCOMPARE(found, expected);
}

void tst_fileSystem::scopedWalkReachesEveryName_data()
{
    QTest::addColumn<QString>("parent");

    QTest::newRow("a folder") << QStringLiteral("C:\\walk");
    QTest::newRow("a drive root") << QStringLiteral("C:");
}

// In a scope, a folder met through its parent's enumeration is found on disk by its parent's host path and its own
// name: whatever bytes the name holds, it lists what a fresh read lists.
void tst_fileSystem::scopedWalkReachesEveryName()
{
    QFETCH(QString, parent);
    TestServices s;
    FileSystem &fileSystem = s.fileSystem;
    QByteArray at = fileSystem.hostPath(parent);
    if (!parent.endsWith(u':'))
        QVERIFY(makeFolder(at));
    at += '/';
    // Removed by hand: a name that is not UTF-8 cannot be removed through Qt.
    RemoveOnExit created;
    const QList<QByteArray> hostNames{"Plain", "caf\xe9", "back\\slash", "\xc3\xa9t\xc3\xa9", "dot."};
    for (const QByteArray &name : hostNames) {
        const QByteArray inside = at + name + "/in " + QByteArray::number(name.size()) + ".jpg";
        created.paths << at + name << inside;
        QVERIFY(makeFolder(at + name) && createFile(inside));
    }
    const auto walkedDown = [&] {
        QMap<QString, QStringList> listing;
        for (const QString &name : listed(fileSystem, parent + QStringLiteral("\\*"), attribute::walkMask)) {
            if (name != u"." && name != u"..")
                listing.insert(
                    name, listed(fileSystem, parent + u'\\' + name + QStringLiteral("\\*"), attribute::plainFiles));
        }
        return listing;
    };

    const QMap<QString, QStringList> fresh = walkedDown();
    for (const QByteArray &name : hostNames)
        QCOMPARE(fresh.value(platform::decodeHostFileName(name)).size(), 1);
    const FileSystem::ReadScope scope(fileSystem, s.yield);
    QCOMPARE(walkedDown(), fresh);
}

QTEST_GUILESS_MAIN(tst_fileSystem)
#include "tst_fileSystem.moc"
