#include "ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform
{

namespace
{

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"),
        method);
}

} // namespace

DBusScreenSaver::~DBusScreenSaver()
{
    release();
}

void DBusScreenSaver::inhibit()
{
    if (asked)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    asked = true;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Zel Slideshow") << QStringLiteral("Showing pictures");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &replies);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<quint32> reply = *answer;
        if (!reply.isValid())
            return;
        cookie = reply.value();
        held = true;
        if (!asked) // the show ended before the service answered
            unInhibit();
    });
}

void DBusScreenSaver::release()
{
    asked = false;
    if (held)
        unInhibit();
}

void DBusScreenSaver::unInhibit()
{
    held = false;
    QDBusConnection::sessionBus().send(screenSaverCall(QStringLiteral("UnInhibit")) << cookie);
}

} // namespace platform
