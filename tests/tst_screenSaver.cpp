#include "platform/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

class tst_screenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void inhibitedThenReleased();
    void takenTwiceHeldOnce();
    void releasedBeforeTheServiceAnswered();
    void releaseWithoutInhibitSaysNothing();

private:
    // Calls from one connection arrive in order: once a marker sent last has come, anything sent before it has too.
    void expectNothingMore(qsizetype callsSoFar)
    {
        QDBusMessage marker = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("UnInhibit"));
        marker << 0u;
        QVERIFY(QDBusConnection::sessionBus().send(marker));
        QTRY_VERIFY(!service.calls.isEmpty() && service.calls.last() == QStringLiteral("UnInhibit 0"));
        QCOMPARE(service.calls.size(), callsSoFar + 1);
    }

    QTemporaryDir busFolder;
    QProcess bus;
    FakeScreenSaver service;
};

void tst_screenSaver::initTestCase()
{
    // Its socket in a folder of ours: a killed bus leaves its socket behind.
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
}

void tst_screenSaver::inhibitedThenReleased()
{
    platform::DBusScreenSaver screenSaver;
    screenSaver.inhibit();
    QTRY_COMPARE(service.calls, QStringList{QStringLiteral("Inhibit Zel Slideshow: Showing pictures")});
    screenSaver.release();
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.last(), QStringLiteral("UnInhibit 42"));
}

void tst_screenSaver::takenTwiceHeldOnce()
{
    platform::DBusScreenSaver screenSaver;
    screenSaver.inhibit();
    screenSaver.inhibit();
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
    screenSaver.inhibit();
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

QTEST_GUILESS_MAIN(tst_screenSaver)
#include "tst_screenSaver.moc"
