// Drive letters that stay with their volumes across runs: the letter assignment, what the system tells of its volumes,
// the map kept with the settings, and the control window over volumes that come and go.
#include "control/DriveList.h"
#include "control/FolderList.h"
#include "control/frmMain.h"
#include "control/startupSettings.h"
#include "platform/files/FileSystem.h"
#include "platform/files/driveLetters.h"
#include "platform/files/mountTable.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/driveMap.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <optional>
#include <unistd.h>

using platform::Drive;
using platform::DriveMap;
using platform::FileSystem;
using platform::Volume;
using platform::VolumeIdentity;

Q_DECLARE_METATYPE(QList<platform::Volume>)
Q_DECLARE_METATYPE(QList<platform::Drive>)
Q_DECLARE_METATYPE(platform::DriveMap)
Q_DECLARE_METATYPE(std::optional<platform::VolumeIdentity>)

namespace
{

const QString application = startupSettings::application;

Volume card(const QByteArray &name, const QString &uuid = {}, const QString &label = {})
{
    return {"/media/me/" + name, uuid, label};
}

VolumeIdentity owner(const QString &uuid, const QString &label = {})
{
    return {uuid, label, {}};
}

// Each drive as its letter and volume name: "C/ DCARD EUSB".
QString described(const QList<Drive> &drives)
{
    QStringList parts;
    for (const Drive &d : drives)
        parts.append(d.letter + d.volumeName);
    return parts.join(u' ');
}

/// A system of our own for the mount table: folders to mount on, device files, the links by UUID and by label and
/// the mount table itself, all in a temporary folder; drive C: is the test services' C folder.
class FakeMounts
{
public:
    explicit FakeMounts(const QByteArray &root)
    {
        sources.root = root;
        sources.volumeFolders = {QFile::encodeName(dir.filePath(u"media"_qs))};
        sources.mountInfo = dir.filePath(u"mountinfo"_qs);
        sources.byUuid = dir.filePath(u"by-uuid"_qs);
        sources.byLabel = dir.filePath(u"by-label"_qs);
        for (const char *folder : {"media", "dev", "by-uuid", "by-label"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        write();
    }

    /// Mounts a volume on media/<name>: its folder, its device file and the links to it. Returns the mount point.
    QByteArray mount(const QByteArray &name, const QString &uuid, const QString &label = {}, QString deviceName = {})
    {
        const QByteArray point = QFile::encodeName(dir.filePath(u"media/"_qs)) + name;
        const QString device = dir.filePath(u"dev/"_qs + (deviceName.isEmpty() ? QString::fromUtf8(name) : deviceName));
        QDir().mkpath(QFile::decodeName(point));
        QFile(device).open(QIODevice::WriteOnly);
        if (!uuid.isEmpty())
            QFile::link(device, sources.byUuid + u'/' + uuid);
        if (!label.isEmpty())
            QFile::link(device, sources.byLabel + u'/' + QString(label).replace(u' ', u"\\x20"_qs));
        lines.append({name,
            "40 1 8:" + QByteArray::number(lines.size() + 1) + " / " + QByteArray(point).replace(" ", "\\040")
                + " rw,relatime - vfat " + QFile::encodeName(device) + " rw"});
        write();
        return point;
    }

    void unmount(const QByteArray &name)
    {
        lines.removeIf([&](const auto &line) {
            return line.first == name;
        });
        write();
    }

    QTemporaryDir dir;
    platform::MountSources sources;

private:
    void write()
    {
        QByteArray table = "22 28 0:21 / /proc rw,relatime - proc proc rw\n";
        for (const auto &line : lines)
            table += line.second + '\n';
        QFile file(sources.mountInfo);
        file.open(QIODevice::WriteOnly);
        file.write(table);
    }

    QList<std::pair<QByteArray, QByteArray>> lines;
};

QByteArray cRoot(const TestServices &t)
{
    return t.fileSystem.hostPath(u"C:\\"_qs);
}

} // namespace

class tst_driveMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void assignLetters_data();
    void assignLetters();
    void mountedVolumesFromTheSystem();
    void identityText_data();
    void identityText();
    void storedIdentities_data();
    void storedIdentities();
    void storeKeepsTheMap();

    void lettersStayWithTheirVolumesWithinARun();
    void restoredPathOnAnotherVolumeFallsBack();
    void restoredPathComesBackOnItsVolume();
    void saveKeepsTheMapAndForgetDeletesIt();
};

void tst_driveMap::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_driveMap::assignLetters_data()
{
    QTest::addColumn<QList<Volume>>("mounted");
    QTest::addColumn<QList<Drive>>("current"); // the drives of this run so far
    QTest::addColumn<DriveMap>("remembered");
    QTest::addColumn<QString>("letters");

    const QList<Drive> none;
    QTest::newRow("nothing remembered: mount-point order")
        << QList<Volume>{card("USB", u"u1"_qs), card("CARD", u"u2"_qs)} << none << DriveMap() << "C/ DCARD EUSB";
    QTest::newRow("a remembered card takes its letter back, another mounted first")
        << QList<Volume>{card("A", u"a"_qs), card("Trip", u"x"_qs)} << none
        << DriveMap{{u'D', owner(u"p"_qs)}, {u'E', owner(u"x"_qs)}} << "C/ ETrip FA";
    QTest::newRow("an absent owner's letters go to no other volume")
        << QList<Volume>{card("A", u"a"_qs), card("Y", u"y"_qs)} << none
        << DriveMap{{u'D', owner(u"p"_qs)}, {u'E', owner(u"x"_qs)}} << "C/ FA GY";
    QTest::newRow("the same volume on another mount point")
        << QList<Volume>{card("CARD1", u"x"_qs)} << none << DriveMap{{u'F', owner(u"x"_qs, u"CARD"_qs)}} << "C/ FCARD1";
    QTest::newRow("without a UUID the mount point tells")
        << QList<Volume>{{"/mnt/disk", {}, {}}} << none << DriveMap{{u'E', {{}, {}, "/mnt/disk"}}} << "C/ Edisk";
    QTest::newRow("a volume with a UUID on a remembered mount point is another")
        << QList<Volume>{{"/mnt/disk", u"u5"_qs, {}}} << none << DriveMap{{u'D', {{}, {}, "/mnt/disk"}}} << "C/ Edisk";
    QTest::newRow("a volume without a UUID owns no UUID's letter")
        << QList<Volume>{card("CARD", {}, u"CARD"_qs)} << none << DriveMap{{u'D', owner(u"x"_qs, u"CARD"_qs)}}
        << "C/ ECARD";
    QTest::newRow("copies of one volume told apart by label")
        << QList<Volume>{card("A", u"c"_qs, u"first"_qs), card("B", u"c"_qs, u"second"_qs)} << none
        << DriveMap{{u'D', owner(u"c"_qs, u"second"_qs)}, {u'E', owner(u"c"_qs, u"first"_qs)}} << "C/ DB EA";
    QTest::newRow("a card put in later moves no other")
        << QList<Volume>{card("0first", u"f"_qs), card("A", u"a"_qs)}
        << QList<Drive>{{u'C', "/", u"/"_qs}, {u'D', "/media/me/A", u"A"_qs, u"a"_qs}}
        << DriveMap{{u'D', owner(u"a"_qs)}} << "C/ DA E0first";
    QTest::newRow("another card on the same mount point is a new volume")
        << QList<Volume>{card("CARD", u"new"_qs)}
        << QList<Drive>{{u'C', "/", u"/"_qs}, {u'D', "/media/me/CARD", u"CARD"_qs, u"old"_qs}}
        << DriveMap{{u'D', owner(u"old"_qs)}} << "C/ ECARD";
    QTest::newRow("a forgotten letter is free again")
        << QList<Volume>{card("Y", u"y"_qs)}
        << QList<Drive>{{u'C', "/", u"/"_qs}, {u'D', "/media/me/X", u"X"_qs, u"x"_qs}} << DriveMap() << "C/ DY";
    DriveMap full;
    for (char16_t letter = u'D'; letter <= u'Z'; ++letter)
        full.insert(QChar(letter), owner(u"gone"_qs + QChar(letter)));
    QTest::newRow("every letter owned: the first absent owner gives way")
        << QList<Volume>{card("NEW", u"n"_qs), card("Q", u"goneQ"_qs)} << none << full << "C/ DNEW QQ";
    QTest::newRow("a stored C: or a non-letter is no owner")
        << QList<Volume>{card("A", u"a"_qs)} << none << DriveMap{{u'C', owner(u"a"_qs)}, {u'[', owner(u"a"_qs)}}
        << "C/ DA";
}

void tst_driveMap::assignLetters()
{
    QFETCH(QList<Volume>, mounted);
    QFETCH(QList<Drive>, current);
    QFETCH(DriveMap, remembered);
    QFETCH(QString, letters);

    QCOMPARE(described(platform::assignLetters(mounted, current, remembered)), letters);
}

void tst_driveMap::mountedVolumesFromTheSystem()
{
    TestServices t;
    FakeMounts system(cRoot(t));
    const QByteArray card = system.mount("CARD", u"1234-ABCD"_qs, u"MY CARD"_qs);
    const QByteArray plain = system.mount("plain disk", {});
    const QByteArray first = system.mount("over", u"under"_qs);
    const QByteArray over = system.mount("over", u"on-top"_qs, u"TOP"_qs, u"other"_qs); // mounted over the first
    QCOMPARE(over, first);
    QFile table(system.sources.mountInfo);
    QVERIFY(table.open(QIODevice::Append));
    table.write("garbage without fields\n41 1 8:9 / /elsewhere/disk rw - ext4 /dev/sdz1 rw\n");
    table.close();

    const QList<Volume> volumes = platform::mountedVolumes(system.sources);
    QCOMPARE(volumes.size(), 3);
    QCOMPARE(volumes[0].mountPoint, card);
    QCOMPARE(volumes[0].uuid, u"1234-ABCD"_qs);
    QCOMPARE(volumes[0].label, u"MY CARD"_qs); // udev's \x20 read back
    QCOMPARE(volumes[1].mountPoint, over);
    QCOMPARE(volumes[1].uuid, u"on-top"_qs);
    QCOMPARE(volumes[1].label, u"TOP"_qs);
    QCOMPARE(volumes[2].mountPoint, plain); // the mount table's \040 read back
    QCOMPARE(volumes[2].uuid, QString());
    QCOMPARE(volumes[2].label, QString());

    platform::MountSources missing = system.sources;
    missing.mountInfo = system.dir.filePath(u"no-such-table"_qs);
    QVERIFY(platform::mountedVolumes(missing).isEmpty());
}

void tst_driveMap::identityText_data()
{
    QTest::addColumn<VolumeIdentity>("identity");

    QTest::newRow("UUID and label") << owner(u"1234-ABCD"_qs, u"CARD"_qs);
    QTest::newRow("UUID alone") << owner(u"0b9a4c7e-3f1d-4e2a-9c55-6d1f0e2b7a11"_qs);
    QTest::newRow("label with separators") << owner(u"u"_qs, u"a;b=c%d e"_qs);
    QTest::newRow("label with a line break and a quote") << owner(u"u"_qs, u"two\nlines \"quoted\""_qs);
    QTest::newRow("label of many scripts") << owner(u"u"_qs, QStringLiteral("Fotos \u00e9t\u00e9 \u5199\u771f"));
    QTest::newRow("mount point") << VolumeIdentity{{}, {}, "/mnt/disk"};
    QTest::newRow("mount point with spaces and stray bytes")
        << VolumeIdentity{{}, u"L"_qs, "/media/me/my disk \xFF\xE9;=%"};
}

void tst_driveMap::identityText()
{
    QFETCH(VolumeIdentity, identity);

    const QString text = platform::identityText(identity);
    QCOMPARE(platform::parseIdentity(text), std::optional(identity));
    for (const QChar c : text)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(text)); // a plain settings line
}

void tst_driveMap::storedIdentities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<VolumeIdentity>>("identity");

    const std::optional<VolumeIdentity> none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("garbage") << "\x01\x02 nonsense" << none;
    QTest::newRow("label only") << "label=CARD" << none;
    QTest::newRow("relative mount point") << "mount=media/x" << none;
    QTest::newRow("fields in another order") << "label=CARD;uuid=12" << std::optional(owner(u"12"_qs, u"CARD"_qs));
    QTest::newRow("UUID wins over a mount point") << "mount=/mnt/x;uuid=12" << std::optional(owner(u"12"_qs));
    QTest::newRow("unknown fields and blanks") << " uuid = 12 ;colour=red;;=" << std::optional(owner(u"12"_qs));
    QTest::newRow("escapes") << "uuid=AB%2DCD;label=%E2%82%AC%3B"
                             << std::optional(owner(u"AB-CD"_qs, QStringLiteral("\u20ac;")));
}

void tst_driveMap::storedIdentities()
{
    QFETCH(QString, text);
    QFETCH(std::optional<VolumeIdentity>, identity);

    QCOMPARE(platform::parseIdentity(text), identity);
    qInfo("%s", identity ? "read as the volume it names" : "passed over: names no volume");
}

void tst_driveMap::storeKeepsTheMap()
{
    TestServices t;
    const DriveMap map{
        {u'D', owner(u"1234-ABCD"_qs, u"CARD"_qs)}, {u'F', {{}, u"disk"_qs, "/mnt/disk"}}, {u'Z', owner(u"z"_qs)}};
    platform::writeDriveMap(t.settings, application, map);
    QCOMPARE(platform::readDriveMap(t.settings, application), map);
    QCOMPARE(t.settings.read(application, u"Drives"_qs, u"D"_qs), u"uuid=1234-ABCD;label=CARD"_qs);

    const DriveMap fewer{{u'F', {{}, u"disk"_qs, "/mnt/disk"}}};
    platform::writeDriveMap(t.settings, application, fewer);
    QCOMPARE(platform::readDriveMap(t.settings, application), fewer);

    // A map stored by hand with letters in lower case, C: and junk keeps what names a volume.
    t.settings.write(application, u"Drives"_qs, u"C"_qs, u"uuid=root"_qs);
    t.settings.write(application, u"Drives"_qs, u"g"_qs, u"uuid=g"_qs);
    t.settings.write(application, u"Drives"_qs, u"H"_qs, u"rubbish"_qs);
    const DriveMap read = platform::readDriveMap(t.settings, application);
    QCOMPARE(read.keys(), (QList<QChar>{u'F', u'G'}));
    QCOMPARE(read.value(u'G'), owner(u"g"_qs));
}

void tst_driveMap::lettersStayWithTheirVolumesWithinARun()
{
    TestServices t;
    FakeMounts system(cRoot(t));
    system.mount("A", u"a"_qs);
    system.mount("X", u"x"_qs);
    FileSystem &fileSystem = t.fileSystem;
    fileSystem.followMounts({}, system.sources);
    QCOMPARE(described(fileSystem.drives()), u"C/ DA EX"_qs);

    system.unmount("X");
    system.mount("B", u"b"_qs); // sorts between: takes no letter of another
    fileSystem.refreshDrives();
    QCOMPARE(described(fileSystem.drives()), u"C/ DA FB"_qs);

    system.mount("X", u"x"_qs);
    fileSystem.refreshDrives();
    QCOMPARE(described(fileSystem.drives()), u"C/ DA EX FB"_qs);
    QCOMPARE(fileSystem.driveMap().keys(), (QList<QChar>{u'D', u'E', u'F'}));

    // the drive list follows when it opens
    system.unmount("A");
    DriveList list(fileSystem, nullptr);
    list.refresh();
    fileSystem.refreshDrives();
    list.refresh();
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.itemText(i));
    QCOMPARE(texts, (QStringList{u"c: [/]"_qs, u"e: [X]"_qs, u"f: [B]"_qs}));
    qInfo("a card taken out keeps its letter for its return; one put in meanwhile takes the next free letter");
}

void tst_driveMap::restoredPathOnAnotherVolumeFallsBack()
{
    // Last run: D: was card P, E: card X, and the saved folder E:\sub. Now X and P are out, A and Y are in.
    TestServices t;
    FakeMounts system(cRoot(t));
    QDir().mkpath(QFile::decodeName(system.mount("A", u"a"_qs)) + u"/sub"_qs);
    QDir().mkpath(QFile::decodeName(system.mount("Y", u"y"_qs)) + u"/sub"_qs);
    t.settings.write(application, u"StartUp"_qs, u"Path"_qs, u"E:\\sub"_qs);
    t.settings.write(application, u"StartUp"_qs, u"Interval"_qs, u"4"_qs);
    t.settings.write(application, u"Drives"_qs, u"D"_qs, u"uuid=p"_qs);
    t.settings.write(application, u"Drives"_qs, u"E"_qs, u"uuid=x"_qs);
    t.fileSystem.followMounts(platform::readDriveMap(t.settings, application), system.sources);

    frmMain w(t.services);
    w.Form_Load();
    QCOMPARE(w.Dir1->path(), u"C:\\"_qs); // the folder it started in, not Y's
    QCOMPARE(w.Text1->text(), u"4"_qs);
    QCOMPARE(described(t.fileSystem.drives()), u"C/ FA GY"_qs);
    QVERIFY(t.messageBoxes.messages.isEmpty());
    qInfo("D: and E: kept for their absent cards, the others took F: and G:; E:\\sub fell back to the start folder");
}

void tst_driveMap::restoredPathComesBackOnItsVolume()
{
    TestServices t;
    FakeMounts system(cRoot(t));
    system.mount("A", u"a"_qs);
    const QString trip = QFile::decodeName(system.mount("Trip", u"x"_qs, u"TRIP"_qs)) + u"/sub"_qs;
    QDir().mkpath(trip);
    t.settings.write(application, u"StartUp"_qs, u"Path"_qs, u"E:\\sub"_qs);
    t.settings.write(application, u"Drives"_qs, u"E"_qs, u"uuid=x;label=TRIP"_qs);
    t.fileSystem.followMounts(platform::readDriveMap(t.settings, application), system.sources);

    frmMain w(t.services);
    w.Form_Load();
    QCOMPARE(w.Dir1->path(), u"E:\\sub"_qs);
    QCOMPARE(t.fileSystem.hostPath(w.Dir1->path()), QFile::encodeName(trip));
    QCOMPARE(w.Drive1->drive(), QChar(u'E'));
    qInfo("the saved folder on E: opened on its own card, mounted after another");
}

void tst_driveMap::saveKeepsTheMapAndForgetDeletesIt()
{
    TestServices t;
    FakeMounts system(cRoot(t));
    system.mount("A", u"a"_qs, u"ALPHA"_qs);
    system.mount("disk", {});
    t.settings.write(application, u"Drives"_qs, u"G"_qs, u"uuid=away"_qs);
    t.fileSystem.followMounts(platform::readDriveMap(t.settings, application), system.sources);
    frmMain w(t.services);
    w.Form_Load();

    w.cmdSave_Click();
    QVERIFY(t.messageBoxes.messages.isEmpty());
    const DriveMap saved = platform::readDriveMap(t.settings, application);
    QCOMPARE(saved, t.fileSystem.driveMap());
    QCOMPARE(saved.keys(), (QList<QChar>{u'D', u'E', u'G'}));
    QCOMPARE(saved.value(u'D'), owner(u"a"_qs, u"ALPHA"_qs));
    QCOMPARE(saved.value(u'E').mountPoint, t.fileSystem.drive(u'E')->mountPoint);
    QCOMPARE(saved.value(u'G'), owner(u"away"_qs)); // remembered, though not mounted

    w.cmdForget_Click();
    QVERIFY(t.messageBoxes.messages.isEmpty());
    QVERIFY(!QFile::exists(t.settings.filePath(application)));
    QVERIFY(platform::readDriveMap(t.settings, application).isEmpty());
    // Forgotten here too: the absent card's letter is free, the mounted drives keep theirs.
    QCOMPARE(t.fileSystem.driveMap().keys(), (QList<QChar>{u'D', u'E'}));
    system.mount("new", u"n"_qs);
    t.fileSystem.refreshDrives();
    QCOMPARE(described(t.fileSystem.drives()), u"C/ DA Edisk Fnew"_qs);
    qInfo("the map saved with the settings, deleted with them by Forget Settings");
}

QTEST_MAIN(tst_driveMap)
#include "tst_driveMap.moc"
