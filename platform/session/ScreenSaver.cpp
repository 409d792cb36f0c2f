// Keeping the screen on during a show through the desktop's D-Bus services, the portal and the window system.
#include "ScreenSaver.h"

#include "WaylandIdleInhibitor.h"
#include "XServerScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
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

QDBusMessage portalInhibitCall(QWindow *showWindow)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService,
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    call.setAutoStartService(false);
    return call << portalWindowName(showWindow) << portalIdleFlag << QVariantMap{{QStringLiteral("reason"), reason}};
}

// The portal's handle is a request object; closing it ends the inhibition.
QDBusMessage portalCloseCall(const QVariant &request)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService,
        request.value<QDBusObjectPath>().path(),
        QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    call.setAutoStartService(false);
    return call;
}

} // namespace

DBusInhibition::DBusInhibition(std::function<QDBusMessage(QWindow *)> requestFor,
    QString signature,
    std::function<QDBusMessage(const QVariant &)> giveBackFor,
    std::function<void()> noService)
    : request(std::move(requestFor))
    , handleSignature(std::move(signature))
    , endMessage(std::move(giveBackFor))
    , unanswered(std::move(noService))
{
}

DBusInhibition::~DBusInhibition()
{
    giveBack();
}

void DBusInhibition::take(QWindow *showWindow)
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
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(request(showWindow)), &replies);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        answered(call->reply());
    });
}

void DBusInhibition::answered(const QDBusMessage &answer)
{
    if (answer.type() != QDBusMessage::ReplyMessage || answer.signature() != handleSignature) {
        if (asked && unanswered)
            unanswered();
        return;
    }
    handle = answer.arguments().constFirst();
    held = true;
    if (!asked) // the show ended before the service answered
        end();
}

void DBusInhibition::giveBack()
{
    asked = false;
    if (held)
        end();
}

void DBusInhibition::end()
{
    held = false;
    QDBusConnection::sessionBus().send(endMessage(handle));
}

DBusScreenSaver::DBusScreenSaver(std::function<void()> unanswered)
    : inhibition(
        [](QWindow *) {
            return screenSaverCall(QStringLiteral("Inhibit")) << QStringLiteral("Zel Slideshow") << reason;
        },
        QStringLiteral("u"),
        [](const QVariant &cookie) {
            return screenSaverCall(QStringLiteral("UnInhibit")) << cookie;
        },
        std::move(unanswered))
{
}

void DBusScreenSaver::inhibit(QWindow *showWindow)
{
    inhibition.take(showWindow);
}

void DBusScreenSaver::release()
{
    inhibition.giveBack();
}

PortalScreenSaver::PortalScreenSaver()
    : inhibition(portalInhibitCall, QStringLiteral("o"), portalCloseCall)
{
}

void PortalScreenSaver::inhibit(QWindow *showWindow)
{
    inhibition.take(showWindow);
}

void PortalScreenSaver::release()
{
    inhibition.giveBack();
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

// The class is final: the release called here is the one that runs.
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
