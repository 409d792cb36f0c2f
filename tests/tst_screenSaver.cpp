// The screen saver's inhibitions against stand-in D-Bus services on a private bus, and their fallbacks.
#include "TestServices.h"
#include "platform/session/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

// A stand-in for the desktop's screen saver service, on a private bus of the test's own.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1: %2").arg(application, reason));
        return 42;
    }
    void UnInhibit(uint cookie)
    {
        calls.append(QStringLiteral("UnInhibit %1").arg(cookie));
    }
};

// A stand-in for the desktop portal's inhibition, and for the request objects it hands out.
class FakePortalRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit FakePortalRequest(QStringList &record)
        : calls(record)
    {
    }

public slots:
    void Close()
    {
        calls.append(QStringLiteral("Close"));
    }

private:
    QStringList &calls;
};

class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    static inline const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/1/t");
    QStringList calls;
    FakePortalRequest request{calls};

public slots:
    QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options)
    {
        calls.append(
            QStringLiteral("Inhibit '%1' %2 %3").arg(window).arg(flags).arg(options.value("reason").toString()));
        return QDBusObjectPath(requestPath);
    }
};

class tst_screenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void inhibitedThenReleased();
    void takenTwiceHeldOnce();
    void releasedBeforeTheServiceAnswered();
    void releaseWithoutInhibitSaysNothing();
    void portalInhibitedThenClosed();
    void portalReleasedBeforeItAnswered();
    void fallbackOnlyWithoutService_data();
    void fallbackOnlyWithoutService();
    void fallbackNotTakenAfterTheShow();
    void windowSystemGetsTheShowWindow();

private:
    // Calls from one connection arrive in order: once a marker sent last has come, anything sent before it has too.
    // It goes to the service side's own bus name, which stays whether or not a test took the service's name away.
    void sendMarker()
    {
        QDBusMessage marker = QDBusMessage::createMethodCall(serviceSide().baseService(),
            QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("UnInhibit"));
        marker << 0u;
        const qsizetype before = service.calls.size();
        QVERIFY(QDBusConnection::sessionBus().send(marker));
        QTRY_VERIFY(service.calls.size() > before && service.calls.last() == QStringLiteral("UnInhibit 0"));
    }
    void expectNothingMore(qsizetype callsSoFar)
    {
        sendMarker();
        QCOMPARE(service.calls.size(), callsSoFar + 1);
    }
    // A call answered by the bus itself: its answer comes after those of every call sent before it, and once the
    // events posted for those are handled, every answer has been seen.
    static void allAnswersIn()
    {
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetId")));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
    }
    static QDBusConnection serviceSide()
    {
        return QDBusConnection(QStringLiteral("service"));
    }

    QTemporaryDir busFolder;
    QProcess bus;
    FakeScreenSaver service;
    FakePortal portal;
};

void tst_screenSaver::initTestCase()
{
    // The bus's socket in a folder of the test's own, which goes with it.
    QVERIFY(busFolder.isValid());
    // The bus goes with the test however the test ends, killed or crashed included.
    bus.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"),
            QStringLiteral("--nofork"),
            QStringLiteral("--print-address"),
            QStringLiteral("--address=unix:dir=") + busFolder.path()});
    QVERIFY2(bus.waitForStarted(), "dbus-daemon is needed (Debian package dbus-daemon)");
    QTRY_VERIFY(bus.canReadLine());
    const QByteArray address = bus.readLine().trimmed();
    // Before anything asks for the session bus, which then is ours and never the user's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection serviceSide =
        QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("service"));
    QVERIFY(serviceSide.isConnected());
    QVERIFY(serviceSide.registerObject(
        QStringLiteral("/org/freedesktop/ScreenSaver"), &service, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    QVERIFY(serviceSide.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceSide.registerObject(FakePortal::requestPath, &portal.request, QDBusConnection::ExportAllSlots));
    QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void tst_screenSaver::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    bus.kill();
    bus.waitForFinished();
}

void tst_screenSaver::init()
{
    service.calls.clear();
    portal.calls.clear();
    if (!serviceSide().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")))
        QVERIFY(serviceSide().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
}

// A release may send its call once a late answer comes: both land before the next test counts calls.
void tst_screenSaver::cleanup()
{
    allAnswersIn();
    sendMarker();
}

void tst_screenSaver::inhibitedThenReleased()
{
    platform::DBusScreenSaver screenSaver;
    screenSaver.inhibit(nullptr);
    QTRY_COMPARE(service.calls, QStringList{QStringLiteral("Inhibit Zel Slideshow: Showing pictures")});
    screenSaver.release();
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.last(), QStringLiteral("UnInhibit 42"));
}

void tst_screenSaver::takenTwiceHeldOnce()
{
    platform::DBusScreenSaver screenSaver;
    screenSaver.inhibit(nullptr);
    screenSaver.inhibit(nullptr);
    QTRY_COMPARE(service.calls.size(), 1);
    screenSaver.release();
    screenSaver.release();
    QTRY_COMPARE(service.calls.size(), 2);
    expectNothingMore(2);
}

// A show that ends at once: the inhibition the service grants afterwards is given back straight away.
void tst_screenSaver::releasedBeforeTheServiceAnswered()
{
    platform::DBusScreenSaver screenSaver;
    screenSaver.inhibit(nullptr);
    screenSaver.release();
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.last(), QStringLiteral("UnInhibit 42"));
}

void tst_screenSaver::releaseWithoutInhibitSaysNothing()
{
    {
        platform::DBusScreenSaver screenSaver;
        screenSaver.release();
    }
    expectNothingMore(0);
}

void tst_screenSaver::portalInhibitedThenClosed()
{
    platform::PortalScreenSaver screenSaver;
    screenSaver.inhibit(nullptr);
    QTRY_COMPARE(portal.calls, QStringList{QStringLiteral("Inhibit '' 8 Showing pictures")});
    allAnswersIn();
    screenSaver.release();
    QTRY_COMPARE(portal.calls.size(), 2);
    QCOMPARE(portal.calls.last(), QStringLiteral("Close"));
}

// The handle comes after the show ended: the inhibition is closed as soon as it is known.
void tst_screenSaver::portalReleasedBeforeItAnswered()
{
    platform::PortalScreenSaver screenSaver;
    screenSaver.inhibit(nullptr);
    screenSaver.release();
    QTRY_COMPARE(portal.calls.size(), 2);
    QCOMPARE(portal.calls.last(), QStringLiteral("Close"));
}

// The X server's own saver is for sessions without a desktop service: where one answers, it is left alone.
void tst_screenSaver::fallbackOnlyWithoutService_data()
{
    QTest::addColumn<bool>("serviceRuns");
    QTest::addColumn<int>("fallbackInhibits");

    QTest::newRow("a service answers") << true << 0;
    QTest::newRow("no service") << false << 1;
}

void tst_screenSaver::fallbackOnlyWithoutService()
{
    QFETCH(bool, serviceRuns);
    if (!serviceRuns)
        QVERIFY(serviceSide().unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
    auto *fallback = new RecordingScreenSaver;
    platform::SessionScreenSaver screenSaver(nullptr, std::unique_ptr<platform::ScreenSaver>(fallback));
    screenSaver.inhibit(nullptr);
    QTRY_COMPARE(portal.calls.size(), 1); // the portal is asked either way
    allAnswersIn();
    QTEST(fallback->inhibits, "fallbackInhibits");
    screenSaver.release();
    QVERIFY(!fallback->held);
    if (serviceRuns)
        QTRY_COMPARE(service.calls.last(), QStringLiteral("UnInhibit 42"));
}

// The service's refusal comes after the show ended: no fallback is taken that nothing would give back.
void tst_screenSaver::fallbackNotTakenAfterTheShow()
{
    QVERIFY(serviceSide().unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
    auto *fallback = new RecordingScreenSaver;
    platform::SessionScreenSaver screenSaver(nullptr, std::unique_ptr<platform::ScreenSaver>(fallback));
    screenSaver.inhibit(nullptr);
    screenSaver.release();
    allAnswersIn();
    QCOMPARE(fallback->inhibits, 0);
    QVERIFY(!fallback->held);
}

void tst_screenSaver::windowSystemGetsTheShowWindow()
{
    // Tells whether the inhibition is held even after the saver that owns it has gone.
    class Watched : public RecordingScreenSaver
    {
    public:
        explicit Watched(bool &heldFlag)
            : heldOutside(heldFlag)
        {
        }
        void inhibit(QWindow *showWindow) override
        {
            RecordingScreenSaver::inhibit(showWindow);
            heldOutside = true;
        }
        void release() override
        {
            RecordingScreenSaver::release();
            heldOutside = false;
        }

    private:
        bool &heldOutside;
    };

    QWindow showWindow;
    bool held = false;
    {
        auto *windowSystem = new Watched(held);
        platform::SessionScreenSaver screenSaver(std::unique_ptr<platform::ScreenSaver>(windowSystem), nullptr);
        screenSaver.inhibit(&showWindow);
        screenSaver.inhibit(&showWindow);
        QCOMPARE(windowSystem->inhibits, 1);
        QCOMPARE(windowSystem->window, &showWindow);
        screenSaver.release();
        QVERIFY(!held);
        screenSaver.inhibit(&showWindow);
        QVERIFY(held);
    }
    // The end of the program gives back what a running show held: the service's destructor releases it.
    QVERIFY(!held);
}

QTEST_MAIN(tst_screenSaver)
#include "tst_screenSaver.moc"
