#pragma once

#include <QObject>

namespace platform
{

/// Keeps the desktop from blanking or locking the screen for idleness while a show runs.
class ScreenSaver
{
public:
    virtual ~ScreenSaver() = default;
    /// Takes the inhibition; taking it twice holds it once.
    virtual void inhibit() = 0;
    /// Gives it back; harmless when not held.
    virtual void release() = 0;
};

/// The desktop's screen saver through the freedesktop ScreenSaver D-Bus interface; without one, nothing happens.
/// The calls never wait for an answer, so a slow or hung service cannot hold up the show.
class DBusScreenSaver : public ScreenSaver
{
public:
    ~DBusScreenSaver() override;
    void inhibit() override;
    void release() override;

private:
    void unInhibit();

    QObject replies; // the context of the answers still to come
    quint32 cookie = 0;
    bool held = false; // the service answered with a cookie
    bool asked = false; // an inhibition is asked for or held
};

} // namespace platform
