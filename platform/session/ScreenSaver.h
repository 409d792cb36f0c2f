// The screen saver seam and the ways of keeping the screen on during a show: D-Bus services, the portal, and all
// of them together as the session offers them.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <functional>
#include <memory>

namespace platform
{

/// Keeps the desktop from blanking or locking the screen for idleness while a show runs.
class ScreenSaver
{
public:
    virtual ~ScreenSaver() = default;
    /// Takes the inhibition for a show in showWindow (shown; may be null where no window is at hand); taking it
    /// twice holds it once.
    virtual void inhibit(QWindow *showWindow) = 0;
    /// Gives it back; harmless when not held.
    virtual void release() = 0;
};

/// One inhibition asked of a D-Bus service whose answer comes later: asked once until given back, and an answer
/// that comes after it was given back is given back at once. The calls never wait for an answer, so a slow or hung
/// service cannot hold up the show.
class DBusInhibition
{
public:
    /// requestFor: the call asking for the inhibition for a show window; signature: the D-Bus type of the handle
    /// its answer holds; giveBackFor: the message that ends the inhibition the handle names; noService: runs when it
    /// was asked for and no service took it (no bus, no service, an error).
    DBusInhibition(std::function<QDBusMessage(QWindow *showWindow)> requestFor,
        QString signature,
        std::function<QDBusMessage(const QVariant &handle)> giveBackFor,
        std::function<void()> noService = {});
    ~DBusInhibition();
    DBusInhibition(const DBusInhibition &) = delete;
    DBusInhibition &operator=(const DBusInhibition &) = delete;

    void take(QWindow *showWindow);
    /// Harmless when not asked for.
    void giveBack();

private:
    void answered(const QDBusMessage &answer);
    void end();

    std::function<QDBusMessage(QWindow *)> request;
    QString handleSignature;
    std::function<QDBusMessage(const QVariant &)> endMessage;
    std::function<void()> unanswered;
    QObject replies; // the context of the answers still to come
    QVariant handle;
    bool held = false; // the service answered with a handle
    bool asked = false; // an inhibition is asked for or held
};

/// The desktop's screen saver through the freedesktop ScreenSaver D-Bus interface; without one, nothing happens.
class DBusScreenSaver final : public ScreenSaver
{
public:
    /// unanswered runs when an inhibition was asked for and no service took it (no bus, no service, an error).
    explicit DBusScreenSaver(std::function<void()> unanswered = {});
    void inhibit(QWindow *showWindow) override;
    void release() override;

private:
    DBusInhibition inhibition;
};

/// The desktop portal's idle inhibition, for sessions where the program reaches the desktop only through the
/// portal. The portal is never started for us: where none runs, the call fails at once and nothing happens.
class PortalScreenSaver final : public ScreenSaver
{
public:
    PortalScreenSaver();
    void inhibit(QWindow *showWindow) override;
    void release() override;

private:
    DBusInhibition inhibition;
};

/// Every way the running session offers to keep the screen on, each taken where it answers: the desktop's
/// ScreenSaver service and the portal on D-Bus, the compositor's idle inhibition on Wayland, and on X, when no
/// ScreenSaver service answers, the X server's own saver and power management.
class SessionScreenSaver final : public ScreenSaver
{
public:
    /// The parts for the window system the program runs on.
    SessionScreenSaver();
    /// windowSystem is always asked; noServiceFallback only when no ScreenSaver service answers. Either may be null.
    SessionScreenSaver(std::unique_ptr<ScreenSaver> windowSystem, std::unique_ptr<ScreenSaver> noServiceFallback);
    ~SessionScreenSaver() override;
    void inhibit(QWindow *showWindow) override;
    void release() override;

private:
    std::unique_ptr<ScreenSaver> windowSystem;
    std::unique_ptr<ScreenSaver> fallback;
    DBusScreenSaver desktop;
    PortalScreenSaver portal;
    QPointer<QWindow> window;
    bool asked = false;
};

} // namespace platform
