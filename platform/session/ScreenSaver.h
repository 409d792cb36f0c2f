#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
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

/// The desktop's screen saver through the freedesktop ScreenSaver D-Bus interface; without one, nothing happens.
/// The calls never wait for an answer, so a slow or hung service cannot hold up the show.
class DBusScreenSaver : public ScreenSaver
{
public:
    /// noService runs when an inhibition was asked for and no service took it (no bus, no service, an error).
    explicit DBusScreenSaver(std::function<void()> noService = {});
    ~DBusScreenSaver() override;
    void inhibit(QWindow *showWindow) override;
    void release() override;

private:
    void unInhibit();

    std::function<void()> unanswered;
    QObject replies; // the context of the answers still to come
    quint32 cookie = 0;
    bool held = false; // the service answered with a cookie
    bool asked = false; // an inhibition is asked for or held
};

/// The desktop portal's idle inhibition, for sessions where the program reaches the desktop only through the
/// portal. The portal is never started for us: where none runs, the call fails at once and nothing happens.
class PortalScreenSaver : public ScreenSaver
{
public:
    ~PortalScreenSaver() override;
    void inhibit(QWindow *showWindow) override;
    void release() override;

private:
    void close();

    QObject replies;
    QDBusObjectPath request; // the portal's handle of the inhibition, closed to end it
    bool held = false;
    bool asked = false;
};

/// Every way the running session offers to keep the screen on, each taken where it answers: the desktop's
/// ScreenSaver service and the portal on D-Bus, the compositor's idle inhibition on Wayland, and on X, when no
/// ScreenSaver service answers, the X server's own saver and power management.
class SessionScreenSaver : public ScreenSaver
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
