#include "ScreenSaver.h"

#include "WaylandIdleInhibitor.h"
#include "XServerScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWindow>

namespace platform
{

namespace
{

// The portal's inhibition flags: 8 is idleness (the others are logging out, switching user and suspending).
constexpr quint32 portalIdleFlag = 8;

const QString reason = QStringLiteral("Showing pictures");

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"),
        method);
}

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");

// The portal names the window it acts for; it knows X windows by their id, and a Wayland surface only through a
// handle exported for it, so there it gets none.
QString portalWindowName(QWindow *window)
{
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
    return {};
}

} // namespace

DBusScreenSaver::DBusScreenSaver(std::function<void()> noService)
    : unanswered(std::move(noService))
{
}

DBusScreenSaver::~DBusScreenSaver()
{
    release();
}

void DBusScreenSaver::inhibit(QWindow *)
{
    if (asked)
        return;
    asked = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (unanswered)
            unanswered();
        return;
    }
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Zel Slideshow") << reason;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &replies);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<quint32> reply = *answer;
        if (!reply.isValid()) {
            if (asked && unanswered)
                unanswered();
            return;
        }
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

PortalScreenSaver::~PortalScreenSaver()
{
    release();
}

void PortalScreenSaver::inhibit(QWindow *showWindow)
{
    if (asked)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    asked = true;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService,
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    call.setAutoStartService(false);
    call << portalWindowName(showWindow) << portalIdleFlag << QVariantMap{{QStringLiteral("reason"), reason}};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &replies);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *answer;
        if (!reply.isValid())
            return;
        request = reply.value();
        held = true;
        if (!asked)
            close();
    });
}

void PortalScreenSaver::release()
{
    asked = false;
    if (held)
        close();
}

void PortalScreenSaver::close()
{
    held = false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, request.path(), QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().send(call);
}

namespace
{

std::unique_ptr<ScreenSaver> windowSystemPart()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandIdleInhibitor>();
    return nullptr;
}

std::unique_ptr<ScreenSaver> noServicePart()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<XServerScreenSaver>();
    return nullptr;
}

} // namespace

SessionScreenSaver::SessionScreenSaver()
    : SessionScreenSaver(windowSystemPart(), noServicePart())
{
}

SessionScreenSaver::SessionScreenSaver(
    std::unique_ptr<ScreenSaver> windowSystemSaver, std::unique_ptr<ScreenSaver> noServiceFallback)
    : windowSystem(std::move(windowSystemSaver))
    , fallback(std::move(noServiceFallback))
    , desktop([this] {
        // The answer may come after the show ended: only a show still running takes the fallback.
        if (asked && fallback)
            fallback->inhibit(window);
    })
{
}

SessionScreenSaver::~SessionScreenSaver()
{
    release();
}

void SessionScreenSaver::inhibit(QWindow *showWindow)
{
    if (asked)
        return;
    asked = true;
    window = showWindow;
    if (windowSystem)
        windowSystem->inhibit(showWindow);
    portal.inhibit(showWindow);
    desktop.inhibit(showWindow);
}

void SessionScreenSaver::release()
{
    asked = false;
    window = nullptr;
    desktop.release();
    portal.release();
    if (windowSystem)
        windowSystem->release();
    if (fallback)
        fallback->release();
}

} // namespace platform
