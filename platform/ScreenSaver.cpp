#include "ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace platform
{

namespace
{

QDBusInterface screenSaverInterface()
{
    return QDBusInterface(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QDBusConnection::sessionBus());
}

} // namespace

DBusScreenSaver::~DBusScreenSaver()
{
    release();
}

void DBusScreenSaver::inhibit()
{
    if (held || !QDBusConnection::sessionBus().isConnected())
        return;
    QDBusInterface screenSaver = screenSaverInterface();
    if (!screenSaver.isValid())
        return;
    const QDBusReply<quint32> reply = screenSaver.call(
        QStringLiteral("Inhibit"), QStringLiteral("Zel Slideshow"), QStringLiteral("Showing pictures"));
    if (reply.isValid()) {
        cookie = reply.value();
        held = true;
    }
}

void DBusScreenSaver::release()
{
    if (!held)
        return;
    held = false;
    QDBusInterface screenSaver = screenSaverInterface();
    if (screenSaver.isValid())
        screenSaver.call(QStringLiteral("UnInhibit"), cookie);
}

} // namespace platform
