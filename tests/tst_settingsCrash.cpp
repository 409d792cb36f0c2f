// The settings file and the instance lock when the program is killed at any moment, the lock's one holder however
// the session spells its folders, and SIGTERM's end of a program held up.
#include "control/startupSettings.h"
#include "platform/session/InstanceLock.h"
#include "platform/session/SessionEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/iniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const QString app = QStringLiteral("Zel Slideshow");
const QString section = QStringLiteral("StartUp");
constexpr int keyCount = 10;

QString keyName(int k)
{
    return QStringLiteral("Key%1").arg(k);
}

/// A child process that runs body and never returns into the test; its end is _exit, so nothing of the parent's
/// clean-up runs twice.
template <typename Body> pid_t spawn(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

bool killAndReap(pid_t pid)
{
    int status = 0;
    return ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, &status, 0) == pid;
}

/// Reads the generation of every key straight from the file; empty when the file is empty or lacks a key.
QList<int> generations(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return {};
    QList<int> values(keyCount, -1);
    for (const platform::IniSection &s : platform::parseIni(text)) {
        if (s.name != section)
            continue;
        for (const platform::IniEntry &entry : s.entries) {
            const int k = entry.key.mid(3).toInt();
            bool number = false;
            const int value = entry.value.toInt(&number);
            if (entry.key == keyName(k) && number)
                values[k] = value;
        }
    }
    return values.contains(-1) ? QList<int>() : values;
}

} // namespace

class tst_settingsCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedDuringSavesKeepsOldOrNew();
    void killedDuringSavesKeepsAllKeysOfOneSave();
    void staleInstanceLockIsTakenOver();
    void lockNameFollowsTheSettingsFolder_data();
    void lockNameFollowsTheSettingsFolder();
    void sameInstantStartsTakeOneLock();
    void signalEndsAProgramHeldUp();
};

void tst_settingsCrash::killedDuringSavesKeepsOldOrNew()
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    for (int k = 0; k < keyCount; ++k)
        store.write(app, section, keyName(k), QStringLiteral("0"));
    const QString path = store.filePath(app);

    QRandomGenerator random(7);
    QList<int> values(keyCount, 0);
    for (int round = 0; round < 150; ++round) {
        // The child saves every key, generation after generation, and tells each save down the pipe.
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        // It goes on where the last one was cut off: the first key still at the older generation.
        const int from = values.last() + 1;
        const int firstKey = int(values.indexOf(values.last()));
        const pid_t child = spawn([&] {
            ::close(pipeEnds[0]);
            platform::SettingsStore writer(dir.path());
            for (int g = from;; ++g) {
                for (int k = g == from ? firstKey : 0; k < keyCount; ++k) {
                    writer.write(app, section, keyName(k), QString::number(g));
                    if (::write(pipeEnds[1], "s", 1) != 1)
                        ::_exit(1);
                }
            }
        });
        QVERIFY(child > 0);
        ::close(pipeEnds[1]);
        // Killed after some saves and at a moment within the next one.
        const int saves = int(random.bounded(25));
        char beat = 0;
        for (int s = 0; s < saves; ++s)
            QVERIFY(::read(pipeEnds[0], &beat, 1) == 1);
        ::usleep(random.bounded(400u));
        QVERIFY(killAndReap(child));
        ::close(pipeEnds[0]);

        // A whole file of the generation before or after some save: every key, each at g or g - 1, the new ones
        // first because the keys are saved in order.
        const int before = values.last();
        values = generations(path);
        QVERIFY2(!values.isEmpty(), qPrintable(QStringLiteral("round %1: a key is lost").arg(round)));
        QVERIFY2(std::is_sorted(values.rbegin(), values.rend()) && values.first() - values.last() <= 1,
            qPrintable(QStringLiteral("round %1: mixed generations").arg(round)));
        QVERIFY(values.last() >= before);
        for (int k = 0; k < keyCount; ++k)
            QCOMPARE(store.read(app, section, keyName(k)), QString::number(values[k]));
    }
    QVERIFY(values.last() > 0); // the kills did let saves through

    store.write(app, section, keyName(0), QStringLiteral("last"));
    QCOMPARE(store.read(app, section, keyName(0)), QStringLiteral("last"));
    // The saves the kills cut short leave nothing behind but the file itself once the next save is done.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QFileInfo(path).fileName()});
    qInfo("150 kills during saves: every key read back each time, old or new, never empty, no leftover files");
}

namespace
{

// The eight values of one save, each telling its generation.
startupSettings::SavedValues generation(int g)
{
    return {QStringLiteral("C:\\gen%1").arg(g), QString::number(g), g, g, g, g, g, g};
}

const QStringList eightKeys{"Path", "Interval", "Remember", "Random", "SFileName", "SNumber", "sHelp", "sSubDir"};

// The owner of the letter in a save's path, saved alongside the eight keys.
QList<platform::IniSection> driveOwner(int g)
{
    return {{QStringLiteral("Drives"), {{QStringLiteral("E"), QStringLiteral("uuid=gen%1").arg(g)}}}};
}

// The generation of each of the eight keys as the file holds them, then of the drive's owner; -1 for one that is
// missing or not of the form.
QList<int> savedGenerations(const QByteArray &text)
{
    QList<int> found(eightKeys.size() + 1, -1);
    for (const platform::IniSection &s : platform::parseIni(text)) {
        if (s.name == u"Drives" && !s.entries.isEmpty() && s.entries.first().value.startsWith(u"uuid=gen"))
            found.last() = s.entries.first().value.sliced(8).toInt();
        if (s.name != startupSettings::section)
            continue;
        for (const platform::IniEntry &entry : s.entries) {
            const qsizetype k = eightKeys.indexOf(entry.key);
            const QString prefix = k == 0 ? QStringLiteral("C:\\gen") : QString();
            if (!entry.value.startsWith(prefix))
                continue;
            const QString value = entry.value.sliced(prefix.size());
            bool number = false;
            const int g = value.toInt(&number);
            if (k >= 0 && number)
                found[k] = g;
        }
    }
    return found;
}

} // namespace

// The control window's save, killed at any moment: the eight keys and the drive owners saved alongside are always
// all of one save, and the user's own lines around them stay.
void tst_settingsCrash::killedDuringSavesKeepsAllKeysOfOneSave()
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    const QString path = store.filePath(startupSettings::application);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray head("; the user's own note\n");
    const QByteArray tail("\n[Other]\nkept=yes\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(head
            + "[StartUp]\nPath=C:\\gen0\nInterval=0\nRemember=0\nRandom=0\nSFileName=0\nSNumber=0\nsHelp=0\n"
              "sSubDir=0\n"
            + tail + "[Drives]\nE=uuid=gen0\n");
    }

    QRandomGenerator random(11);
    int last = 0;
    int mixed = 0;
    for (int round = 0; round < 150; ++round) {
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        const int from = last + 1;
        const pid_t child = spawn([&] {
            ::close(pipeEnds[0]);
            platform::SettingsStore writer(dir.path());
            for (int g = from;; ++g) {
                startupSettings::save(writer, generation(g), driveOwner(g));
                if (::write(pipeEnds[1], "s", 1) != 1)
                    ::_exit(1);
            }
        });
        QVERIFY(child > 0);
        ::close(pipeEnds[1]);
        const int saves = int(random.bounded(4));
        char beat = 0;
        for (int s = 0; s < saves; ++s)
            QVERIFY(::read(pipeEnds[0], &beat, 1) == 1);
        ::usleep(random.bounded(2000u));
        QVERIFY(killAndReap(child));
        ::close(pipeEnds[0]);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QList<int> found = savedGenerations(text);
        QVERIFY2(!found.contains(-1), qPrintable(QStringLiteral("round %1: a key is lost").arg(round)));
        if (std::any_of(found.begin(), found.end(), [&](int g) {
                return g != found.first();
            }))
            ++mixed;
        QVERIFY2(mixed == 0, qPrintable(QStringLiteral("round %1: keys of two saves: %2").arg(round).arg(text)));
        QVERIFY(found.first() >= last);
        last = found.first();
        QVERIFY2(text.startsWith(head + "[StartUp]\n") && text.contains(tail), text.constData());
    }
    QVERIFY(last > 0); // the kills did let saves through

    startupSettings::save(store, generation(last + 1), driveOwner(last + 1));
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QFileInfo(path).fileName()});
    qInfo("150 kills during saves of the eight keys and a drive's owner: each time all of one save, the user's lines "
          "kept");
}

void tst_settingsCrash::staleInstanceLockIsTakenOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zel.lock"));

    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    const pid_t child = spawn([&] {
        platform::InstanceLock first(path);
        const char took = first.previousInstanceRunning() ? 'n' : 'y';
        if (::write(pipeEnds[1], &took, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    });
    QVERIFY(child > 0);
    ::close(pipeEnds[1]);
    char took = 0;
    QVERIFY(::read(pipeEnds[0], &took, 1) == 1);
    ::close(pipeEnds[0]);
    QCOMPARE(took, 'y');

    {
        platform::InstanceLock second(path);
        QVERIFY(second.previousInstanceRunning()); // the first one lives
    }
    QVERIFY(killAndReap(child));
    QVERIFY(!QFileInfo::exists(path)); // the lock is no file: a kill leaves nothing behind

    platform::InstanceLock next(path);
    QVERIFY(!next.previousInstanceRunning());
    QVERIFY(!next.previousInstanceRunning()); // asking again while holding it
    next.release();
    platform::InstanceLock afterRelease(path);
    QVERIFY(!afterRelease.previousInstanceRunning()); // a released lock is free for the next start
    qInfo("the lock of the killed instance was taken over; the next start runs");
}

namespace
{

/// Sets or (with a null value) unsets an environment variable, and puts it back as it was when it goes.
class Environment
{
public:
    Environment(const char *variableName, const QByteArray &value)
        : name(variableName)
        , previous(qgetenv(variableName))
        , wasSet(qEnvironmentVariableIsSet(variableName))
    {
        set(value);
    }
    ~Environment()
    {
        set(wasSet ? previous : QByteArray());
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    void set(const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    const char *name;
    QByteArray previous;
    bool wasSet;
};

/// The lock's name as the program makes it, under the given runtime and settings folders (null: unset).
QString programLockName(const QByteArray &runtime, const QByteArray &config)
{
    const Environment runtimeFolder("XDG_RUNTIME_DIR", runtime);
    const Environment configFolder("XDG_CONFIG_HOME", config);
    return platform::InstanceLock::defaultName(platform::SettingsStore::defaultFolder());
}

/// A folder "config" and a link "link" to it, in a temporary folder.
struct Folders {
    Folders()
    {
        QDir(root.path()).mkdir(QStringLiteral("config"));
        QDir(root.path()).mkdir(QStringLiteral("other"));
        QFile::link(root.filePath(QStringLiteral("config")), root.filePath(QStringLiteral("link")));
    }
    [[nodiscard]] QByteArray path(const QString &relative) const
    {
        return QFile::encodeName(root.path() + u'/' + relative);
    }
    QTemporaryDir root;
};

} // namespace

// One instance per user and settings file: the lock is named from the user and the settings folder as the file
// system knows it, never from how the session spells its folders.
void tst_settingsCrash::lockNameFollowsTheSettingsFolder_data()
{
    QTest::addColumn<QByteArray>("runtime"); // the runtime folder's spelling; null: unset
    QTest::addColumn<QString>("config"); // the settings folder's spelling
    QTest::addColumn<QString>("reference"); // the same folder plainly spelled
    QTest::addColumn<bool>("same");

    QTest::newRow("runtime /x/run") << QByteArray("/x/run") << "config"
                                    << "config" << true;
    QTest::newRow("runtime /x/run/") << QByteArray("/x/run/") << "config/"
                                     << "config" << true;
    QTest::newRow("runtime unset") << QByteArray() << "./config"
                                   << "config" << true;
    QTest::newRow("through a link") << QByteArray("/x/run") << "link"
                                    << "config" << true;
    QTest::newRow("through ..") << QByteArray("/x/run") << "other/../config"
                                << "config" << true;
    QTest::newRow("not made yet") << QByteArray("/x/run") << "config//notYet/"
                                  << "config/notYet" << true;
    QTest::newRow("not made yet, through a link") << QByteArray() << "link/notYet"
                                                  << "config/notYet" << true;
    QTest::newRow("another folder") << QByteArray("/x/run") << "other"
                                    << "config" << false;
}

void tst_settingsCrash::lockNameFollowsTheSettingsFolder()
{
    QFETCH(QByteArray, runtime);
    QFETCH(QString, config);
    QFETCH(QString, reference);
    QFETCH(bool, same);
    const Folders folders;
    const QString name = programLockName(runtime, folders.path(config));
    const QString plain = platform::InstanceLock::nameFor(::getuid(), QFile::decodeName(folders.path(reference)));
    QCOMPARE(name == plain, same);
    QVERIFY(platform::InstanceLock::nameFor(::getuid() + 1, QFile::decodeName(folders.path(reference))) != plain);
}

// Starts at one instant with three spellings of the runtime and settings folders: exactly one takes the lock.
void tst_settingsCrash::sameInstantStartsTakeOneLock()
{
    const Folders folders;
    const QList<std::pair<QByteArray, QByteArray>> spellings{{"/x/run", folders.path(QStringLiteral("config"))},
        {"/x/run/", folders.path(QStringLiteral("config/"))},
        {QByteArray(), folders.path(QStringLiteral("link"))}};
    constexpr int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        int go[2] = {-1, -1};
        int answers[2] = {-1, -1};
        QVERIFY(::pipe(go) == 0 && ::pipe(answers) == 0);
        QList<pid_t> starts;
        for (const auto &spelling : spellings) {
            const QByteArray &runtime = spelling.first; // named, as a lambda cannot take a structured binding here
            const QByteArray &config = spelling.second;
            starts.append(spawn([&] {
                ::close(go[1]);
                platform::InstanceLock lock(programLockName(runtime, config));
                char never = 0;
                (void)::read(go[0], &never, 1); // the end of the pipe, for every start at once
                const char took = lock.previousInstanceRunning() ? 'n' : 'y';
                if (::write(answers[1], &took, 1) != 1)
                    ::_exit(1);
                for (;;)
                    ::pause();
            }));
        }
        ::close(go[0]);
        ::close(answers[1]);
        ::close(go[1]);
        QByteArray took;
        char answer = 0;
        while (took.size() < spellings.size() && ::read(answers[0], &answer, 1) == 1)
            took += answer;
        ::close(answers[0]);
        for (const pid_t start : starts)
            QVERIFY(killAndReap(start));
        QCOMPARE(took.size(), spellings.size());
        QVERIFY2(
            took.count('y') == 1, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(took))));
    }
    qInfo("%d rounds of three same-instant starts with /x/run, /x/run/ and no runtime folder: one lock each time",
        rounds);
}

// A program held up where its event loop cannot run (in the window system's drawing, say) still ends at SIGTERM,
// unsaved, by that signal.
void tst_settingsCrash::signalEndsAProgramHeldUp()
{
    const pid_t child = spawn([] {
        platform::SessionEnd sessionEnd;
        ::raise(SIGTERM);
        for (int second = 0; second < 30; ++second)
            ::sleep(1); // the event loop never runs again
    });
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, qPrintable(QString::number(status)));
    qInfo("a program whose event loop could not run ended at SIGTERM all the same");
}

QTEST_GUILESS_MAIN(tst_settingsCrash)
#include "tst_settingsCrash.moc"
