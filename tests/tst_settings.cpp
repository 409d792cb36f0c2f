// The settings store, its INI text, and the control window's restore, save, forget and save-on-exit.

#include "control/FolderList.h"
#include "control/checkValue.h"
#include "control/frmMain.h"
#include "control/startupSettings.h"
#include "platform/RuntimeError.h"
#include "platform/files/hostNames.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/iniText.h"
#include "support/TestServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::IniDocument;

namespace
{

const QString app = startupSettings::application;

// One line per section, "key=value" pairs in file order, so a failing compare shows the whole document.
QString describe(const IniDocument &document)
{
    QStringList lines;
    for (const platform::IniSection &section : document) {
        QStringList entries;
        for (const platform::IniEntry &entry : section.entries)
            entries.append(entry.key + u'=' + entry.value);
        lines.append(u'[' + section.name + QStringLiteral("] ") + entries.join(QStringLiteral(" | ")));
    }
    return lines.join(u'\n');
}

// What the control window shows of the eight remembered values.
struct Shown {
    QString path;
    QString delay;
    int remember = 0;
    int random = 0;
    int showFile = 0;
    int showNumber = 0;
    int showHelp = 0;
    int subDirs = 0;
};

QString describe(const Shown &s)
{
    return QStringLiteral("%1 | delay %2 | remember %3 random %4 file %5 number %6 help %7 subdirs %8")
        .arg(s.path, s.delay)
        .arg(s.remember)
        .arg(s.random)
        .arg(s.showFile)
        .arg(s.showNumber)
        .arg(s.showHelp)
        .arg(s.subDirs);
}

QString shown(const frmMain &w)
{
    return describe({w.Dir1->path(),
        w.Text1->text(),
        checkValue(w.chkRemember),
        checkValue(w.chkRandom),
        checkValue(w.chkShowFile),
        checkValue(w.chkShowNum),
        checkValue(w.chkShowHelp),
        checkValue(w.chkSubDirs)});
}

// The default folder on the test drives; the real home is not on them.
const Shown defaults{QStringLiteral("C:\\"), QStringLiteral("1"), 1, 1, 1, 0, 0, 0};

// A store file as the program writes it.
QByteArray savedText(const Shown &s)
{
    return QStringLiteral("[StartUp]\nPath=%1\nInterval=%2\nRemember=%3\nRandom=%4\nSFileName=%5\nSNumber=%6\n"
                          "sHelp=%7\nsSubDir=%8\n")
        .arg(s.path, s.delay)
        .arg(s.remember)
        .arg(s.random)
        .arg(s.showFile)
        .arg(s.showNumber)
        .arg(s.showHelp)
        .arg(s.subDirs)
        .toUtf8();
}

/// Services over temporary drives whose working folder is C:\start, apart from the default folder C:\, so a
/// restore that keeps the starting folder can be told from one that falls back to the default. D:\pics exists.
struct Fixture {
    Fixture()
    {
        t.makeFolder(QStringLiteral("C:\\start"));
        t.makeFolder(QStringLiteral("D:\\pics"));
        t.fileSystem = platform::FileSystem(t.fileSystem.drives(),
            t.fileSystem.hostPath(QStringLiteral("C:\\start")),
            t.fileSystem.hostPath(QStringLiteral("C:\\")));
    }

    [[nodiscard]] QString iniPath() const
    {
        return t.settings.filePath(app);
    }

    void store(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    /// The bytes of the store file; a null array when there is none.
    [[nodiscard]] QByteArray stored() const
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    /// Makes the store folder's own place a plain file, so no folder can be made under it.
    void blockStoreFolder() const
    {
        const QString storeFolder = QFileInfo(QFileInfo(iniPath()).path()).path();
        QDir(storeFolder).removeRecursively();
        QFile file(storeFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }

    std::unique_ptr<frmMain> load()
    {
        auto w = std::make_unique<frmMain>(t.services);
        w->Form_Load();
        return w;
    }

    TestServices t;
};

/// Limits the size of files this process writes (the signal that would end it is ignored meanwhile), so that
/// the write that would make a file larger fails the way a full disk makes it fail.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

struct AtEnd {
    std::function<void()> run;
    ~AtEnd()
    {
        run();
    }
};

const QByteArray fullStore = savedText({QStringLiteral("D:\\pics"), QStringLiteral("9"), 1, 0, 1, 0, 1, 0});

} // namespace

class tst_settings : public QObject
{
    Q_OBJECT

private slots:
    // INI text
    void iniRoundTrip_data();
    void iniRoundTrip();
    void iniParse_data();
    void iniParse();
    void iniFormatLayout();
    void iniStrayBytesSurvive();
    void iniUpdate_data();
    void iniUpdate();

    // The store
    void storeFileIsPlainIni();
    void storeReadsNothingWithoutCreating();
    void storeNamesIgnoreCase_data();
    void storeNamesIgnoreCase();
    void storeWriteReplacesKeyOfAnyCase();
    void storeDamagedFile_data();
    void storeDamagedFile();
    void storeFileThatIsAFolder();
    void storeFileThatIsAFifo();
    void storeKeepsTheUsersOtherFiles();
    void storeFolderCannotBeMade();
    void storeDeleteApplication();
    void storeWritesManyKeysAtOnce();
    void storeWritesThroughLinks_data();
    void storeWritesThroughLinks();
    void storeLinkLoop();

    // The control window
    void firstRunShowsDefaultsAndExitSavesThem();
    void pathOnlyReadsMissingKeysAsZero();
    void restoreNumbers_data();
    void restoreNumbers();
    void restoreBadCheckValue_data();
    void restoreBadCheckValue();
    void restoreMissingFolderKeepsStartingFolder();
    void restoreDamagedFile_data();
    void restoreDamagedFile();
    void saveWritesEveryKeyInOrder_data();
    void saveWritesEveryKeyInOrder();
    void saveAndRestoreFolderNames_data();
    void saveAndRestoreFolderNames();
    void showHelpComesBackThroughEitherCase();
    void saveWithRememberUncheckedComesBackUnchecked();
    void exitSavesOnlyWhenRememberChecked_data();
    void exitSavesOnlyWhenRememberChecked();
    void forgetThenExit_data();
    void forgetThenExit();
    void forgetWithNothingStoredIsSilent();
    void unwritableStore();
    void saveThatFailsLeavesTheOldFile_data();
    void saveThatFailsLeavesTheOldFile();
    void saveKeepsTheUsersLines_data();
    void saveKeepsTheUsersLines();
    void largeFileLoadsAndSaves_data();
    void largeFileLoadsAndSaves();
    void saveKeepsTheFileMode_data();
    void saveKeepsTheFileMode();
    void readOnlyFileIsLeftAlone_data();
    void readOnlyFileIsLeftAlone();
    void fileThisUserMayNotWriteIsLeftAlone();
    void fractionalDelayComesBack_data();
    void fractionalDelayComesBack();
};

// ---- INI text ----

void tst_settings::iniRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("plain"); // written as it is, without quotes

    QTest::newRow("folder") << QStringLiteral("C:\\home\\me\\Pictures") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("commas, semicolons, equals") << QStringLiteral("D:\\a, b;c=d") << true;
    QTest::newRow("brackets and hash") << QStringLiteral("[x] #y ;z") << true;
    QTest::newRow("quote inside") << QStringLiteral("say \"hi\"") << true;
    QTest::newRow("ends with backslash") << QStringLiteral("C:\\") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("D:\\Fotos\\Grüße 日本") << true;
    QTest::newRow("leading quote") << QStringLiteral("\"D:\\q\" x") << false;
    QTest::newRow("leading blanks") << QStringLiteral("  D:\\x") << false;
    QTest::newRow("trailing blank") << QStringLiteral("D:\\x ") << false;
    QTest::newRow("leading tab") << QStringLiteral("\tx") << false;
    QTest::newRow("LF") << QStringLiteral("one\ntwo") << false;
    QTest::newRow("CR") << QStringLiteral("one\rtwo") << false;
    QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo\r\n") << false;
    QTest::newRow("control characters") << QStringLiteral("a\x01\x1f\x7f") << false;
    QTest::newRow("quoted escapes in text") << QStringLiteral(" \\n \\\" \\x41 \\") << false;
    QTest::newRow("stray bytes") << QStringView(u"D:\\b\xDCFF\xDC80").toString() << true;
}

void tst_settings::iniRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(bool, plain);
    const IniDocument document{
        {QStringLiteral("StartUp"), {{QStringLiteral("Path"), value}, {QStringLiteral("Next"), QStringLiteral("1")}}}};
    const QByteArray text = platform::formatIni(document);

    QCOMPARE(describe(platform::parseIni(text)), describe(document));
    QCOMPARE(text.split('\n').size(), 4); // one line per entry whatever the value holds
    if (plain)
        QVERIFY2(text.contains("\nPath=" + platform::encodeHostName(value) + '\n'), text.constData());
    else
        QVERIFY2(text.contains("\nPath=\""), text.constData());
}

void tst_settings::iniParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CR LF line ends") << QByteArray("[StartUp]\r\nPath=C:\\x\r\nInterval=3\r\n")
                                     << QStringLiteral("[StartUp] Path=C:\\x | Interval=3");
    QTest::newRow("blanks around names and values")
        << QByteArray("  [ StartUp ]  \n  Path =  C:\\x  \n\tInterval\t=\t3\n")
        << QStringLiteral("[StartUp] Path=C:\\x | Interval=3");
    QTest::newRow("comments and blank lines")
        << QByteArray("; note\n[A]\n\n# Path=no\n;Path=no\nk=v\n") << QStringLiteral("[A] k=v");
    QTest::newRow("lines before any section") << QByteArray("Path=D:\\early\n[A]\nk=v\n") << QStringLiteral("[A] k=v");
    QTest::newRow("garbage lines") << QByteArray("[A]\nno equals here\n=empty key\n]odd[\nk=v\n")
                                   << QStringLiteral("[A] k=v");
    QTest::newRow("equals in value") << QByteArray("[A]\nk=a=b==c\n") << QStringLiteral("[A] k=a=b==c");
    QTest::newRow("quoted value") << QByteArray("[A]\nk=\"  a\\\"b\\\\c\\td\\x41\\n\"\n")
                                  << QStringLiteral("[A] k=  a\"b\\c\tdA\n");
    QTest::newRow("text after closing quote") << QByteArray("[A]\nk=\"a\" ignored\n") << QStringLiteral("[A] k=a");
    QTest::newRow("unclosed quote") << QByteArray("[A]\nk=\"a b\n") << QStringLiteral("[A] k=a b");
    QTest::newRow("stray bytes") << QByteArray("[A]\nk=a\xff\xfe\n") << QStringView(u"[A] k=a\xDCFF\xDCFE").toString();
    QTest::newRow("NUL bytes") << QByteArray("[A]\nk=v\n\0\0\0[B\0]\n", 16) << QStringLiteral("[A] k=v");
    // The escape gone, the stray bytes around it are one character: read as the bytes will read back.
    QTest::newRow("escape between stray bytes")
        << QByteArray("[A]\nk=\"\xe7\\\xa4\xa4\"\n") << QStringView(u"[A] k=\x7924").toString();
    // Names a line of their own could not read back the same are no names at all.
    QTest::newRow("key that begins like a header") << QByteArray("[A]\n[k=v\nj=w\n") << QStringLiteral("[A] j=w");
    QTest::newRow("key with control characters") << QByteArray("[A]\nk\x01=v\nj=w\n") << QStringLiteral("[A] j=w");
    QTest::newRow("entries under a header with brackets")
        << QByteArray("[A]\nk=v\n[[B]]\nj=w\n") << QStringLiteral("[A] k=v");
    QTest::newRow("no line end at the end") << QByteArray("[A]\nk=v") << QStringLiteral("[A] k=v");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[StartUp]\r\nInterval=9\r\n")
                                     << QStringLiteral("[StartUp] Interval=9");
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_settings::iniParse()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(platform::parseIni(text)), expected);
}

void tst_settings::iniFormatLayout()
{
    const IniDocument document{
        {QStringLiteral("StartUp"),
            {{QStringLiteral("Path"), QStringLiteral("C:\\x")}, {QStringLiteral("Interval"), QString()}}},
        {QStringLiteral("Other"), {}}};
    QCOMPARE(platform::formatIni(document), QByteArray("[StartUp]\nPath=C:\\x\nInterval=\n\n[Other]\n"));
}

void tst_settings::iniStrayBytesSurvive()
{
    // A folder name that is not valid UTF-8 must be written back byte for byte, or it names another folder.
    const QByteArray text("[StartUp]\nPath=D:\\\xff\xfe\x80x\xc3\n");
    QCOMPARE(platform::formatIni(platform::parseIni(text)), text);
}

void tst_settings::iniUpdate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected"); // after setting Path=C:\new and Interval=2 in [StartUp]

    QTest::newRow("empty") << QByteArray() << QByteArray("[StartUp]\nPath=C:\\new\nInterval=2\n");
    QTest::newRow("in place, everything else as it was")
        << QByteArray("; mine\n\n[StartUp]\n# note\nInterval=9\n\n  Path = D:\\old\nExtra=keep\n[Other]\nk=v\n")
        << QByteArray("; mine\n\n[StartUp]\n# note\nInterval=2\n\nPath=C:\\new\nExtra=keep\n[Other]\nk=v\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[StartUp]\nInterval=9\n")
                                          << QByteArray("\xEF\xBB\xBF[StartUp]\nInterval=2\nPath=C:\\new\n");
    QTest::newRow("new keys after the section's last entry")
        << QByteArray("[StartUp]\nRandom=1\n\n; about Other\n[Other]\nk=v\n")
        << QByteArray("[StartUp]\nRandom=1\nPath=C:\\new\nInterval=2\n\n; about Other\n[Other]\nk=v\n");
    QTest::newRow("a header alone, no line end")
        << QByteArray("[StartUp]") << QByteArray("[StartUp]\nPath=C:\\new\nInterval=2\n");
    QTest::newRow("CR LF kept and used") << QByteArray("[StartUp]\r\nInterval=9\r\n")
                                         << QByteArray("[StartUp]\r\nInterval=2\r\nPath=C:\\new\r\n");
    QTest::newRow("keys of any case, in either section of the name")
        << QByteArray("[startup]\nPATH=a\nx=1\npath=b\n[STARTUP]\nPath=c\ninterval=5\n")
        << QByteArray("[startup]\nPath=C:\\new\nx=1\n[STARTUP]\nInterval=2\n");
    QTest::newRow("after a header that names no section") << QByteArray(
        "[StartUp]\nk=v\n[[B]]\nPath=x\n") << QByteArray("[StartUp]\nk=v\nPath=C:\\new\nInterval=2\n[[B]]\nPath=x\n");
    QTest::newRow("stray bytes and NUL") << QByteArrayLiteral("[StartUp]\nPath=old\n\xff\xfe\0junk\n")
                                         << QByteArrayLiteral("[StartUp]\nPath=C:\\new\nInterval=2\n\xff\xfe\0junk\n");
    QTest::newRow("other sections only, no line end")
        << QByteArray("[Other]\nk=v") << QByteArray("[Other]\nk=v\n\n[StartUp]\nPath=C:\\new\nInterval=2\n");
    QTest::newRow("a key commented out is no key")
        << QByteArray("[StartUp]\n;Path=D:\\x\n") << QByteArray("[StartUp]\nPath=C:\\new\nInterval=2\n;Path=D:\\x\n");
    QTest::newRow("lines before any section")
        << QByteArray("Path=D:\\early\n") << QByteArray("Path=D:\\early\n\n[StartUp]\nPath=C:\\new\nInterval=2\n");
}

void tst_settings::iniUpdate()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const QByteArray updated = platform::updateIni(text,
        QStringLiteral("StartUp"),
        {{QStringLiteral("Path"), QStringLiteral("C:\\new")}, {QStringLiteral("Interval"), QStringLiteral("2")}});
    QCOMPARE(updated, expected);
    // Read back, the section holds what was set, once.
    QString values;
    for (const platform::IniSection &section : platform::parseIni(updated)) {
        for (const platform::IniEntry &entry : section.entries) {
            if (section.name.compare(QStringLiteral("StartUp"), Qt::CaseInsensitive) == 0
                && QStringList{"path", "interval"}.contains(entry.key.toLower()))
                values += entry.key + u'=' + entry.value + u' ';
        }
    }
    QVERIFY2(values.size() == QStringLiteral("Path=C:\\new Interval=2 ").size()
            && values.contains(QStringLiteral("Path=C:\\new ")) && values.contains(QStringLiteral("Interval=2 ")),
        qPrintable(values));
    // Setting the same again changes nothing.
    QCOMPARE(
        platform::updateIni(updated,
            QStringLiteral("StartUp"),
            {{QStringLiteral("Path"), QStringLiteral("C:\\new")}, {QStringLiteral("Interval"), QStringLiteral("2")}}),
        updated);
}

// ---- The store ----

void tst_settings::storeFileIsPlainIni()
{
    Fixture f;
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\home\\me"));
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Interval"), QStringLiteral("2"));

    QCOMPARE(f.iniPath(), f.t.root.filePath(QStringLiteral("settings/ZelViredIdo/ZelViredIdo.ini")));
    QCOMPARE(f.stored(), QByteArray("[StartUp]\nPath=C:\\home\\me\nInterval=2\n"));
    // Whole-file replacement leaves nothing else behind.
    QCOMPARE(QDir(QFileInfo(f.iniPath()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("ZelViredIdo.ini")});
}

// A FIFO where the settings file should be would block a plain read for ever.
void tst_settings::storeFileThatIsAFifo()
{
    Fixture f;
    QDir().mkpath(QFileInfo(f.iniPath()).path());
    QCOMPARE(::mkfifo(QFile::encodeName(f.iniPath()).constData(), 0600), 0);
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError,
        f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\")));
}

// Files the user keeps beside the settings file, named like it, are not the program's to remove.
void tst_settings::storeKeepsTheUsersOtherFiles()
{
    Fixture f;
    QDir().mkpath(QFileInfo(f.iniPath()).path());
    for (const char *name : {".backup", ".abc123", ".saving"}) {
        QFile mine(f.iniPath() + QLatin1String(name));
        QVERIFY(mine.open(QIODevice::WriteOnly));
    }
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\"));
    for (const char *name : {".backup", ".abc123", ".saving"})
        QVERIFY2(QFile::exists(f.iniPath() + QLatin1String(name)), name);
}

void tst_settings::storeReadsNothingWithoutCreating()
{
    Fixture f;
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());
    QVERIFY(!QFileInfo::exists(f.t.root.filePath(QStringLiteral("settings"))));
}

void tst_settings::storeNamesIgnoreCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sHelp read as SHelp") << QByteArray("[StartUp]\nsHelp=1\n") << QStringLiteral("StartUp")
                                         << QStringLiteral("SHelp") << QStringLiteral("1");
    QTest::newRow("section of any case") << QByteArray("[STARTUP]\nPath=C:\\x\n") << QStringLiteral("StartUp")
                                         << QStringLiteral("path") << QStringLiteral("C:\\x");
    QTest::newRow("first of two entries") << QByteArray("[StartUp]\nSHELP=1\nshelp=0\n") << QStringLiteral("StartUp")
                                          << QStringLiteral("sHelp") << QStringLiteral("1");
    QTest::newRow("same key in another section")
        << QByteArray("[Other]\nPath=C:\\no\n[StartUp]\nPath=C:\\yes\n") << QStringLiteral("StartUp")
        << QStringLiteral("Path") << QStringLiteral("C:\\yes");
    QTest::newRow("missing key") << QByteArray("[StartUp]\nPath=C:\\x\n") << QStringLiteral("StartUp")
                                 << QStringLiteral("Interval") << QString();
    QTest::newRow("second section of the name")
        << QByteArray("[StartUp]\nk=1\n[startup]\nPath=C:\\x\n") << QStringLiteral("StartUp") << QStringLiteral("Path")
        << QStringLiteral("C:\\x");
    QTest::newRow("keys apart only by stray bytes")
        << QByteArray("[StartUp]\nP\xff=a\nP\xfe=b\n") << QStringLiteral("StartUp") << platform::decodeHostName("p\xfe")
        << QStringLiteral("b");
    QTest::newRow("Kelvin sign folds to k") << QByteArray("[StartUp]\n\xe2\x84\xaa=1\n") << QStringLiteral("StartUp")
                                            << QStringLiteral("k") << QStringLiteral("1");
}

void tst_settings::storeNamesIgnoreCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Fixture f;
    f.store(text);
    QCOMPARE(f.t.settings.read(app, section, key), expected);
}

void tst_settings::storeWriteReplacesKeyOfAnyCase()
{
    Fixture f;
    f.store("[Other]\nsHelp=7\n[startup]\nSHELP=0\nPath=C:\\x\nshelp=5\n");
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("sHelp"), QStringLiteral("1"));

    // One entry, in the place of the first, under the name written; the other section is left alone, line for line.
    QCOMPARE(f.stored(), QByteArray("[Other]\nsHelp=7\n[startup]\nsHelp=1\nPath=C:\\x\n"));
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("SHelp")), QStringLiteral("1"));
}

void tst_settings::storeDamagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written"); // after a write of Path=C:\x: what was there stays, line for line

    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8\xff\0\0", 20);
    QTest::newRow("garbage") << QByteArray("Path=D:\\pics\nthis is not\x01 a settings file }{\n")
                             << QByteArray(
                                    "Path=D:\\pics\nthis is not\x01 a settings file }{\n\n[StartUp]\nPath=C:\\x\n");
    QTest::newRow("binary") << binary << binary + "\r\n\r\n[StartUp]\r\nPath=C:\\x\r\n";
    QTest::newRow("truncated in the section name")
        << QByteArray("[Start") << QByteArray("[Start\n\n[StartUp]\nPath=C:\\x\n");
    QTest::newRow("truncated in the key") << QByteArray("[StartUp]\nPa") << QByteArray("[StartUp]\nPath=C:\\x\nPa");
    QTest::newRow("empty") << QByteArray("") << QByteArray("[StartUp]\nPath=C:\\x\n");
}

void tst_settings::storeDamagedFile()
{
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.store(bytes);
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());

    // A write makes it a good file, and loses nothing of what was there.
    QFETCH(QByteArray, written);
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x"));
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QStringLiteral("C:\\x"));
    QCOMPARE(f.stored(), written);
}

void tst_settings::storeFileThatIsAFolder()
{
    // A file that cannot be read at all, whoever runs the test: a folder in its place.
    Fixture f;
    QVERIFY(QDir().mkpath(f.iniPath() + QStringLiteral("/inside")));

    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());
    try {
        f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x"));
        QFAIL("the write did not fail");
    } catch (const platform::RuntimeError &error) {
        QCOMPARE(error.number(), platform::ErrorNumber::PathFileAccess);
        QVERIFY2(error.description().contains(f.iniPath()), qPrintable(error.description()));
    }
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, f.t.settings.deleteApplication(app));
    QVERIFY(QFileInfo(f.iniPath() + QStringLiteral("/inside")).isDir());
}

void tst_settings::storeFolderCannotBeMade()
{
    Fixture f;
    f.blockStoreFolder();
    try {
        f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x"));
        QFAIL("the write did not fail");
    } catch (const platform::RuntimeError &error) {
        QCOMPARE(error.number(), platform::ErrorNumber::PathFileAccess);
        QVERIFY2(error.description().contains(QFileInfo(f.iniPath()).path()), qPrintable(error.description()));
    }
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());
    f.t.settings.deleteApplication(app); // nothing stored: done
}

void tst_settings::storeDeleteApplication()
{
    Fixture f;
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x"));
    f.t.settings.write(QStringLiteral("Other"), QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));

    f.t.settings.deleteApplication(app);
    QVERIFY(!QFileInfo::exists(QFileInfo(f.iniPath()).path()));
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());
    QCOMPARE(f.t.settings.read(QStringLiteral("Other"), QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
    f.t.settings.deleteApplication(app); // again, with nothing stored

    // A file of the user's own in the application's folder stays, and so does the folder.
    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x"));
    const QString own = QFileInfo(f.iniPath()).path() + QStringLiteral("/notes.txt");
    QFile(own).open(QIODevice::WriteOnly);
    f.t.settings.deleteApplication(app);
    QVERIFY(!QFileInfo::exists(f.iniPath()));
    QVERIFY(QFileInfo::exists(own));
}

void tst_settings::storeWritesManyKeysAtOnce()
{
    Fixture f;
    f.store("; mine\n[StartUp]\nInterval=9\nMine=1\n");
    f.t.settings.write(app,
        QStringLiteral("StartUp"),
        QList<platform::IniEntry>{{QStringLiteral("Path"), QStringLiteral("C:\\x")},
            {QStringLiteral("Interval"), QStringLiteral("3")},
            {QStringLiteral("Random"), QStringLiteral("1")}});
    QCOMPARE(f.stored(), QByteArray("; mine\n[StartUp]\nInterval=3\nMine=1\nPath=C:\\x\nRandom=1\n"));
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("random")), QStringLiteral("1"));
}

void tst_settings::storeWritesThroughLinks_data()
{
    QTest::addColumn<QByteArray>("link"); // where the settings file's link leads, from its folder
    QTest::addColumn<QByteArray>("middle"); // a link between, from the folder "elsewhere"; empty for none
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("relative link") << QByteArray("../../elsewhere/real.ini") << QByteArray() << true;
    QTest::newRow("absolute link") << QByteArray("/real.ini") << QByteArray() << true;
    QTest::newRow("two links") << QByteArray("../../elsewhere/middle.ini") << QByteArray("real.ini") << true;
    QTest::newRow("link to a file not there yet") << QByteArray("../../elsewhere/real.ini") << QByteArray() << false;
}

// A settings file kept elsewhere (under version control, shared between machines) through a link stays there: the
// file the link leads to is what a save replaces, and the link stays a link.
void tst_settings::storeWritesThroughLinks()
{
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, middle);
    QFETCH(bool, targetExists);
    Fixture f;
    const QString elsewhere = f.t.root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(QFileInfo(f.iniPath()).path()));
    const QByteArray real = QFile::encodeName(elsewhere) + "/real.ini";
    const QByteArray kept("; kept\n[StartUp]\nPath=D:\\old\n");
    if (targetExists) {
        QFile file(QFile::decodeName(real));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kept);
        file.close();
        QVERIFY(::chmod(real.constData(), 0640) == 0);
    }
    if (link.startsWith('/'))
        link = real;
    if (!middle.isEmpty())
        QCOMPARE(::symlink(middle.constData(), (QFile::encodeName(elsewhere) + "/middle.ini").constData()), 0);
    const QByteArray linkPath = QFile::encodeName(f.iniPath());
    QCOMPARE(::symlink(link.constData(), linkPath.constData()), 0);

    f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x"));

    QVERIFY(QFileInfo(f.iniPath()).isSymLink());
    char leadsTo[4096];
    const ssize_t length = ::readlink(linkPath.constData(), leadsTo, sizeof leadsTo);
    QCOMPARE(QByteArray(leadsTo, qsizetype(length)), link);
    QFile file(QFile::decodeName(real));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
        targetExists ? QByteArray("; kept\n[StartUp]\nPath=C:\\x\n") : QByteArray("[StartUp]\nPath=C:\\x\n"));
    struct stat info {
    };
    QCOMPARE(::stat(real.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, targetExists ? 0640u : 0600u);
    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QStringLiteral("C:\\x"));
    // Nothing left beside either.
    QStringList expected{QStringLiteral("real.ini")};
    if (!middle.isEmpty())
        expected.prepend(QStringLiteral("middle.ini"));
    QCOMPARE(
        QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), expected);
    QCOMPARE(QDir(QFileInfo(f.iniPath()).path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("ZelViredIdo.ini")});
}

void tst_settings::storeLinkLoop()
{
    Fixture f;
    const QByteArray linkPath = QFile::encodeName(f.iniPath());
    QVERIFY(QDir().mkpath(QFileInfo(f.iniPath()).path()));
    QCOMPARE(::symlink("loop.ini", linkPath.constData()), 0);
    QCOMPARE(
        ::symlink("ZelViredIdo.ini", (QFile::encodeName(QFileInfo(f.iniPath()).path()) + "/loop.ini").constData()), 0);

    QCOMPARE(f.t.settings.read(app, QStringLiteral("StartUp"), QStringLiteral("Path")), QString());
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError,
        f.t.settings.write(app, QStringLiteral("StartUp"), QStringLiteral("Path"), QStringLiteral("C:\\x")));
    QVERIFY(QFileInfo(f.iniPath()).isSymLink());
}

// ---- The control window ----

void tst_settings::firstRunShowsDefaultsAndExitSavesThem()
{
    Fixture f;
    auto w = f.load();
    QCOMPARE(shown(*w), describe(defaults));
    QVERIFY(f.stored().isNull()); // the load itself writes nothing

    w->close();
    QCOMPARE(f.t.programEnd.ends, 1);
    QCOMPARE(f.stored(), savedText(defaults));
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
}

void tst_settings::pathOnlyReadsMissingKeysAsZero()
{
    Fixture f;
    f.store("[StartUp]\nPath=D:\\pics\n");
    auto w = f.load();
    QCOMPARE(shown(*w), describe({QStringLiteral("D:\\pics"), QStringLiteral("0"), 0, 0, 0, 0, 0, 0}));
}

void tst_settings::restoreNumbers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("delay"); // empty: the whole restore falls back to the defaults

    const QString interval = QStringLiteral("Interval");
    // The delay comes back as the delay box holds a number: its fraction kept, in its shortest decimal text.
    QTest::newRow("2.5") << interval << QByteArray("2.5") << QStringLiteral("2.5");
    QTest::newRow("3.5") << interval << QByteArray("3.5") << QStringLiteral("3.5");
    QTest::newRow("05") << interval << QByteArray("05") << QStringLiteral("5");
    QTest::newRow("0.5") << interval << QByteArray("0.5") << QStringLiteral("0.5");
    QTest::newRow("0.25") << interval << QByteArray("0.25") << QStringLiteral("0.25");
    QTest::newRow("1.5") << interval << QByteArray("1.5") << QStringLiteral("1.5");
    QTest::newRow("2.50") << interval << QByteArray("2.50") << QStringLiteral("2.5");
    QTest::newRow(".5") << interval << QByteArray(".5") << QStringLiteral("0.5");
    QTest::newRow("3.") << interval << QByteArray("3.") << QStringLiteral("3");
    QTest::newRow("1.2.3") << interval << QByteArray("1.2.3") << QStringLiteral("1.2");
    QTest::newRow("exponent with a fraction") << interval << QByteArray("25e-2") << QStringLiteral("0.25");
    QTest::newRow("-2.5") << interval << QByteArray("-2.5") << QStringLiteral("-2.5");
    QTest::newRow("32767.4") << interval << QByteArray("32767.4") << QStringLiteral("32767.4");
    QTest::newRow("hexadecimal") << interval << QByteArray("&H10") << QStringLiteral("16");
    QTest::newRow("exponent") << interval << QByteArray("1e2") << QStringLiteral("100");
    QTest::newRow("number then words") << interval << QByteArray("7 seconds") << QStringLiteral("7");
    QTest::newRow("no number") << interval << QByteArray("abc") << QStringLiteral("0");
    QTest::newRow("empty") << interval << QByteArray("") << QStringLiteral("0");
    QTest::newRow("32767") << interval << QByteArray("32767") << QStringLiteral("32767");
    QTest::newRow("-32768.5, rounded within the range")
        << interval << QByteArray("-32768.5") << QStringLiteral("-32768.5");
    QTest::newRow("-32768.51") << interval << QByteArray("-32768.51") << QString();
    QTest::newRow("32767.5") << interval << QByteArray("32767.5") << QString();
    QTest::newRow("40000") << interval << QByteArray("40000") << QString();
    QTest::newRow("beyond a double") << interval << QByteArray("1e400") << QString();
    QTest::newRow("check box 32768") << QStringLiteral("Random") << QByteArray("32768") << QString();
    QTest::newRow("last key -40000") << QStringLiteral("sSubDir") << QByteArray("-40000") << QString();
    QTest::newRow("first key 70000") << QStringLiteral("Remember") << QByteArray("70000") << QString();
}

void tst_settings::restoreNumbers()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, text);
    QFETCH(QString, delay);
    Fixture f;
    const Shown stored{QStringLiteral("D:\\pics"), QStringLiteral("6"), 0, 1, 0, 1, 0, 1};
    f.store(savedText(stored));
    f.t.settings.write(app, startupSettings::section, key, QString::fromUtf8(text));

    auto w = f.load();
    if (delay.isEmpty()) {
        QCOMPARE(shown(*w), describe(defaults));
    } else {
        Shown expected = stored;
        expected.delay = delay;
        QCOMPARE(shown(*w), describe(expected));
    }
}

void tst_settings::restoreBadCheckValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    // Each key with a value the box cannot take keeps that box as designed, unchecked; this also pins key to box.
    QTest::newRow("Remember 3") << QStringLiteral("Remember") << QStringLiteral("chkRemember") << QByteArray("3") << 0;
    QTest::newRow("Random 3") << QStringLiteral("Random") << QStringLiteral("chkRandom") << QByteArray("3") << 0;
    QTest::newRow("SFileName 3") << QStringLiteral("SFileName") << QStringLiteral("chkShowFile") << QByteArray("3")
                                 << 0;
    QTest::newRow("SNumber 3") << QStringLiteral("SNumber") << QStringLiteral("chkShowNum") << QByteArray("3") << 0;
    QTest::newRow("sHelp 3") << QStringLiteral("sHelp") << QStringLiteral("chkShowHelp") << QByteArray("3") << 0;
    QTest::newRow("sSubDir 3") << QStringLiteral("sSubDir") << QStringLiteral("chkSubDirs") << QByteArray("3") << 0;
    QTest::newRow("Random -1") << QStringLiteral("Random") << QStringLiteral("chkRandom") << QByteArray("-1") << 0;
    QTest::newRow("SNumber 2 greyed") << QStringLiteral("SNumber") << QStringLiteral("chkShowNum") << QByteArray("2")
                                      << 2;
    QTest::newRow("sHelp 1.5 rounds to greyed")
        << QStringLiteral("sHelp") << QStringLiteral("chkShowHelp") << QByteArray("1.5") << 2;
    QTest::newRow("Random 0.5 rounds to unchecked")
        << QStringLiteral("Random") << QStringLiteral("chkRandom") << QByteArray("0.5") << 0;
}

void tst_settings::restoreBadCheckValue()
{
    QFETCH(QString, key);
    QFETCH(QString, box);
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    Fixture f;
    f.store(savedText({QStringLiteral("D:\\pics"), QStringLiteral("6"), 1, 1, 1, 1, 1, 1}));
    f.t.settings.write(app, startupSettings::section, key, QString::fromUtf8(text));

    auto w = f.load();
    QCOMPARE(w->Dir1->path(), QStringLiteral("D:\\pics"));
    QCOMPARE(w->Text1->text(), QStringLiteral("6"));
    for (QCheckBox *each : w->findChildren<QCheckBox *>())
        QCOMPARE(checkValue(each), each->objectName() == box ? expected : 1);
}

void tst_settings::restoreMissingFolderKeepsStartingFolder()
{
    Fixture f;
    f.store(savedText({QStringLiteral("D:\\gone"), QStringLiteral("7"), 0, 0, 1, 1, 1, 0}));
    auto w = f.load();
    QCOMPARE(shown(*w), describe({QStringLiteral("C:\\start"), QStringLiteral("7"), 0, 0, 1, 1, 1, 0}));
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
}

void tst_settings::restoreDamagedFile_data()
{
    storeDamagedFile_data();
}

void tst_settings::restoreDamagedFile()
{
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.store(bytes);
    auto w = f.load();
    QCOMPARE(shown(*w), describe(defaults));
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
}

void tst_settings::saveWritesEveryKeyInOrder_data()
{
    QTest::addColumn<QString>("delay");
    QTest::addColumn<QString>("stored");

    QTest::newRow("3") << QStringLiteral("3") << QStringLiteral("3");
    QTest::newRow("empty saves 1") << QString() << QStringLiteral("1");
    QTest::newRow("2.5 unchanged") << QStringLiteral("2.5") << QStringLiteral("2.5");
    QTest::newRow("007 unchanged") << QStringLiteral("007") << QStringLiteral("007");
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("0");
}

void tst_settings::saveWritesEveryKeyInOrder()
{
    QFETCH(QString, delay);
    QFETCH(QString, stored);
    Fixture f;
    f.store(fullStore); // replaced key by key
    auto w = f.load();
    w->Dir1->setPath(QStringLiteral("C:\\start"));
    w->Text1->setText(delay);
    setCheckValue(w->chkRemember, 0);
    setCheckValue(w->chkRandom, 1);
    setCheckValue(w->chkShowFile, 2);
    setCheckValue(w->chkShowNum, 1);
    setCheckValue(w->chkShowHelp, 0);
    setCheckValue(w->chkSubDirs, 1);
    const QString before = shown(*w);

    w->cmdSave_Click();
    QCOMPARE(f.stored(), savedText({QStringLiteral("C:\\start"), stored, 0, 1, 2, 1, 0, 1}));
    QCOMPARE(shown(*w), before);
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
}

void tst_settings::saveAndRestoreFolderNames_data()
{
    QTest::addColumn<QByteArray>("name"); // host bytes of a folder made on drive D

    QTest::newRow("commas") << QByteArray("Holiday, 2023, Rome");
    QTest::newRow("INI characters") << QByteArray("[a]=b;c #d");
    QTest::newRow("quotes") << QByteArray("\"quoted\" 'single'");
    QTest::newRow("leading blank") << QByteArray(" lead");
    QTest::newRow("trailing blank") << QByteArray("trail ");
    QTest::newRow("percent and ampersand") << QByteArray("100% & more");
    QTest::newRow("non-ASCII") << QByteArray("Grüße 日本");
    QTest::newRow("not UTF-8") << QByteArray("bad\xff\xfe");
}

void tst_settings::saveAndRestoreFolderNames()
{
    QFETCH(QByteArray, name);
    Fixture f;
    const QByteArray host = f.t.fileSystem.hostPath(QStringLiteral("D:\\")) + '/' + name;
    QCOMPARE(::mkdir(host.constData(), 0755), 0);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const AtEnd removeLater{[host] {
        ::rmdir(host.constData());
    }};
    const QString path = f.t.fileSystem.programPath(host);
    QVERIFY(!path.isEmpty());

    auto first = f.load();
    first->Dir1->setPath(path);
    QCOMPARE(first->Dir1->path(), path);
    first->cmdSave_Click();

    auto second = f.load();
    QCOMPARE(second->Dir1->path(), path);
}

void tst_settings::showHelpComesBackThroughEitherCase()
{
    Fixture f;
    auto first = f.load();
    setCheckValue(first->chkShowHelp, 1);
    first->cmdSave_Click();
    QVERIFY2(f.stored().contains("\nsHelp=1\n"), f.stored().constData());

    auto second = f.load();
    QCOMPARE(checkValue(second->chkShowHelp), 1);
    setCheckValue(second->chkShowHelp, 0);
    second->cmdSave_Click();
    QCOMPARE(f.stored().count("elp="), 1); // still one entry for the key
    QCOMPARE(checkValue(f.load()->chkShowHelp), 0);
}

void tst_settings::saveWithRememberUncheckedComesBackUnchecked()
{
    Fixture f;
    auto first = f.load();
    setCheckValue(first->chkRemember, 0);
    first->cmdSave_Click();
    first->close();
    QCOMPARE(checkValue(f.load()->chkRemember), 0);
}

void tst_settings::exitSavesOnlyWhenRememberChecked_data()
{
    QTest::addColumn<int>("remember");
    QTest::newRow("unchecked") << 0;
    QTest::newRow("checked") << 1;
    QTest::newRow("greyed") << 2;
}

void tst_settings::exitSavesOnlyWhenRememberChecked()
{
    QFETCH(int, remember);
    Fixture f;
    f.store(fullStore);
    auto w = f.load();
    w->Text1->setText(QStringLiteral("4"));
    setCheckValue(w->chkRandom, 1);
    setCheckValue(w->chkRemember, remember);

    w->close();
    QCOMPARE(f.t.programEnd.ends, 1);
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    if (remember == 1)
        QCOMPARE(f.stored(), savedText({QStringLiteral("D:\\pics"), QStringLiteral("4"), 1, 1, 1, 0, 1, 0}));
    else
        QCOMPARE(f.stored(), fullStore);
    // The "Remember" of 1 stored earlier brings the box back checked in every case.
    QCOMPARE(checkValue(f.load()->chkRemember), 1);
}

void tst_settings::forgetThenExit_data()
{
    QTest::addColumn<int>("remember");
    QTest::newRow("Remember unchecked: nothing stored") << 0;
    QTest::newRow("Remember checked: stored again") << 1;
}

void tst_settings::forgetThenExit()
{
    QFETCH(int, remember);
    Fixture f;
    f.store(fullStore);
    auto w = f.load();
    setCheckValue(w->chkRemember, remember);
    const QString before = shown(*w);

    w->cmdForget_Click();
    QVERIFY(f.stored().isNull());
    QCOMPARE(shown(*w), before);
    QVERIFY(f.t.messageBoxes.messages.isEmpty());

    w->close();
    QCOMPARE(f.t.programEnd.ends, 1);
    auto next = f.load();
    if (remember == 0) {
        QVERIFY(f.stored().isNull());
        QCOMPARE(shown(*next), describe(defaults));
    } else {
        QCOMPARE(f.stored(), fullStore);
        QCOMPARE(shown(*next), before);
    }
}

void tst_settings::forgetWithNothingStoredIsSilent()
{
    Fixture f;
    auto w = f.load();
    w->cmdForget_Click();
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(f.t.root.filePath(QStringLiteral("settings"))));
}

void tst_settings::unwritableStore()
{
    Fixture f;
    f.blockStoreFolder();
    auto w = f.load();
    QCOMPARE(shown(*w), describe(defaults));
    const QString before = shown(*w);

    // From the button: the user is told, with the reason.
    w->cmdSave_Click();
    QCOMPARE(f.t.messageBoxes.messages.size(), 1);
    const QString text = f.t.messageBoxes.messages.first().text;
    QVERIFY2(text.contains(QStringLiteral("could not be saved")), qPrintable(text));
    QVERIFY2(text.contains(QFileInfo(f.iniPath()).path()), qPrintable(text));
    QCOMPARE(shown(*w), before);

    w->cmdForget_Click(); // nothing stored: nothing to say
    QCOMPARE(f.t.messageBoxes.messages.size(), 1);

    // On exit: no word, and the program still ends.
    w->close();
    QCOMPARE(f.t.programEnd.ends, 1);
    QCOMPARE(f.t.messageBoxes.messages.size(), 1);
    QVERIFY(QFileInfo(f.t.root.filePath(QStringLiteral("settings"))).isFile());
}

void tst_settings::saveThatFailsLeavesTheOldFile_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::newRow("Save button") << true;
    QTest::newRow("exit") << false;
}

void tst_settings::saveThatFailsLeavesTheOldFile()
{
    // No file may grow past the stored one, the way a full disk stops it: "Path" is changed to one of the same
    // length and "Interval" to a longer one, so the new file cannot be written. The save is one replacement: the old
    // file stays whole, not even "Path" is new.
    QFETCH(bool, fromButton);
    Fixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    f.store(fullStore);
    auto w = f.load();
    w->Dir1->setPath(QStringLiteral("C:\\pics"));
    w->Text1->setText(QStringLiteral("12345"));
    setCheckValue(w->chkRandom, 1);
    {
        const FileSizeLimit limit{rlim_t(fullStore.size())};
        if (fromButton)
            w->cmdSave_Click();
        else
            w->close();
    }
    QCOMPARE(f.stored(), fullStore);
    // The failed write left no partial file behind.
    QCOMPARE(QDir(QFileInfo(f.iniPath()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("ZelViredIdo.ini")});
    if (fromButton) {
        QCOMPARE(f.t.messageBoxes.messages.size(), 1);
        const QString text = f.t.messageBoxes.messages.first().text;
        QVERIFY2(text.contains(QStringLiteral("could not be saved")) && text.contains(f.iniPath()), qPrintable(text));
        QCOMPARE(f.t.programEnd.ends, 0);
    } else {
        QVERIFY(f.t.messageBoxes.messages.isEmpty());
        QCOMPARE(f.t.programEnd.ends, 1);
    }
}

void tst_settings::saveKeepsTheUsersLines_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("byte-order mark and CR LF") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n");
}

// A file the user has annotated is read whole and, saved, keeps every line the program does not own as it was.
void tst_settings::saveKeepsTheUsersLines()
{
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, lineEnd);
    const auto text = [&](QByteArray lines) {
        return mark + lines.replace("\n", lineEnd);
    };
    Fixture f;
    f.store(text("; my slideshow\n[StartUp]\n# where the pictures are\nPath=D:\\pics\nInterval=9\nRemember=1\n"
                 "Random=0\nSFileName=1\nSNumber=0\nSHelp=1\nsSubDir=0\nMine=keep\n\n[Other]\nk=v\n"));
    auto w = f.load();
    QCOMPARE(shown(*w), describe({QStringLiteral("D:\\pics"), QStringLiteral("9"), 1, 0, 1, 0, 1, 0}));

    w->Text1->setText(QStringLiteral("0.25"));
    setCheckValue(w->chkSubDirs, 1);
    w->cmdSave_Click();
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    QCOMPARE(f.stored(),
        text("; my slideshow\n[StartUp]\n# where the pictures are\nPath=D:\\pics\nInterval=0.25\nRemember=1\n"
             "Random=0\nSFileName=1\nSNumber=0\nsHelp=1\nsSubDir=1\nMine=keep\n\n[Other]\nk=v\n"));
    QCOMPARE(shown(*f.load()), describe({QStringLiteral("D:\\pics"), QStringLiteral("0.25"), 1, 0, 1, 0, 1, 1}));
}

void tst_settings::largeFileLoadsAndSaves_data()
{
    QTest::addColumn<QByteArray>("filler");
    QTest::newRow("entries of the program's section") << QByteArray("k=1\n");
    QTest::newRow("sections of another name") << QByteArray("[s]\n");
    QTest::newRow("comments") << QByteArray(";  \n");
}

// A file of the largest size the store reads, a quarter of a million short lines with the program's values after
// them, loads and saves as a small one does: the values come back, and the save keeps every other line.
void tst_settings::largeFileLoadsAndSaves()
{
    QFETCH(QByteArray, filler);
    const QByteArray values = "[startup]\nPATH=D:\\pics\nInterval=9\nRemember=1\nRandom=0\nSFileName=1\nSNumber=0\n"
                              "sHelp=1\nsSubDir=0\n";
    constexpr int lines = 262'000;
    QByteArray text = "[StartUp]\n" + filler.repeated(lines - 1 - values.count('\n')) + values;
    QCOMPARE(text.count('\n'), lines);
    QVERIFY(text.size() <= qsizetype(1024) * 1024);
    Fixture f;
    f.store(text);

    auto w = f.load();
    QCOMPARE(shown(*w), describe({QStringLiteral("D:\\pics"), QStringLiteral("9"), 1, 0, 1, 0, 1, 0}));
    w->Text1->setText(QStringLiteral("0.25"));
    w->cmdSave_Click();
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    text.replace("PATH=D:\\pics\nInterval=9\n", "Path=D:\\pics\nInterval=0.25\n");
    QVERIFY(f.stored() == text);
    QCOMPARE(shown(*f.load()), describe({QStringLiteral("D:\\pics"), QStringLiteral("0.25"), 1, 0, 1, 0, 1, 0}));
    qInfo("%d lines, %lld bytes: the values after them restored; saved with every other line as it was",
        lines,
        qlonglong(text.size()));
}

void tst_settings::saveKeepsTheFileMode_data()
{
    QTest::addColumn<uint>("mode");
    QTest::newRow("0600") << 0600u;
    QTest::newRow("0640") << 0640u;
    QTest::newRow("0644") << 0644u;
    QTest::newRow("0660") << 0660u;
}

void tst_settings::saveKeepsTheFileMode()
{
    QFETCH(uint, mode);
    Fixture f;
    f.store(fullStore);
    const QByteArray path = QFile::encodeName(f.iniPath());
    QCOMPARE(::chmod(path.constData(), mode), 0);
    auto w = f.load();
    w->Text1->setText(QStringLiteral("4"));
    w->cmdSave_Click();
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    QVERIFY(f.stored().contains("\nInterval=4\n"));
    struct stat info {
    };
    QCOMPARE(::stat(path.constData(), &info), 0);
    QCOMPARE(uint(info.st_mode & 07777), mode);
}

void tst_settings::readOnlyFileIsLeftAlone_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("fromButton");
    QTest::newRow("0444, Save Settings") << 0444u << true;
    QTest::newRow("0444, exit") << 0444u << false;
    QTest::newRow("0400, Save Settings") << 0400u << true;
    QTest::newRow("0440, exit") << 0440u << false;
}

// A file the user made read-only says "keep these": the program does not replace it, even where it could.
void tst_settings::readOnlyFileIsLeftAlone()
{
    QFETCH(uint, mode);
    QFETCH(bool, fromButton);
    Fixture f;
    f.store(fullStore);
    const QByteArray path = QFile::encodeName(f.iniPath());
    QCOMPARE(::chmod(path.constData(), mode), 0);
    struct stat before {
    };
    QCOMPARE(::stat(path.constData(), &before), 0);
    auto w = f.load();
    w->Text1->setText(QStringLiteral("4"));

    if (fromButton)
        w->cmdSave_Click();
    else
        w->close();
    QCOMPARE(f.stored(), fullStore);
    struct stat after {
    };
    QCOMPARE(::stat(path.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino); // the same file, not a copy put in its place
    QCOMPARE(uint(after.st_mode & 07777), mode);
    if (fromButton) {
        QCOMPARE(f.t.messageBoxes.messages.size(), 1);
        const QString message = f.t.messageBoxes.messages.first().text;
        QVERIFY2(message.startsWith(QStringLiteral("The settings could not be saved."))
                && message.contains(QStringLiteral("read-only")) && message.contains(f.iniPath()),
            qPrintable(message));
        QCOMPARE(f.t.programEnd.ends, 0);
    } else {
        QVERIFY(f.t.messageBoxes.messages.isEmpty());
        QCOMPARE(f.t.programEnd.ends, 1);
    }
    QCOMPARE(QDir(QFileInfo(f.iniPath()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("ZelViredIdo.ini")});
}

// An ordinary user whose settings file is another's (made by root, readable by all) may not write it, though the
// folder would let the program put a new file in its place: it is left alone too.
void tst_settings::fileThisUserMayNotWriteIsLeftAlone()
{
    if (::geteuid() != 0)
        QSKIP("only root can give the folders to an ordinary user");
    constexpr uid_t nobody = 65534;
    Fixture f;
    f.store(fullStore);
    const QByteArray file = QFile::encodeName(f.iniPath());
    QCOMPARE(::chmod(file.constData(), 0644), 0);
    const QString appFolder = QFileInfo(f.iniPath()).path();
    const QString storeFolder = QFileInfo(appFolder).path();
    for (const QString &folder : {f.t.root.path(), storeFolder, appFolder})
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        try {
            platform::SettingsStore(storeFolder)
                .write(app, QStringLiteral("StartUp"), QStringLiteral("Interval"), QStringLiteral("4"));
        } catch (const platform::RuntimeError &error) {
            ::_exit(error.description().contains(QStringLiteral("read-only")) ? 0 : 2);
        }
        ::_exit(1);
    }
    QVERIFY(child > 0);
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QStringLiteral("status %1").arg(status)));
    QCOMPARE(f.stored(), fullStore);
    struct stat info {
    };
    QCOMPARE(::stat(file.constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(0));
}

void tst_settings::fractionalDelayComesBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("restored");
    QTest::newRow("0.25") << "0.25"
                          << "0.25";
    QTest::newRow("1.5") << "1.5"
                         << "1.5";
    QTest::newRow(".5") << ".5"
                        << "0.5";
    QTest::newRow("12") << "12"
                        << "12";
}

// What the user typed and saved is the delay of the next start, fraction and all.
void tst_settings::fractionalDelayComesBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, restored);
    Fixture f;
    auto first = f.load();
    first->Text1->clear();
    QTest::keyClicks(first->Text1, typed);
    QTest::mouseClick(first->cmdSave, Qt::LeftButton);
    QVERIFY(f.stored().contains("\nInterval=" + typed.toLatin1() + '\n'));
    first->close();

    auto next = f.load();
    QCOMPARE(next->Text1->text(), restored);
}

QTEST_MAIN(tst_settings)
#include "tst_settings.moc"
