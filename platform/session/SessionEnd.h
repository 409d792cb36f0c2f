// The ways the system or the session ends the program, as one signal on the event loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform
{

/// Turns every way the system or the desktop session ends the program into one signal on the event loop:
/// SIGTERM, SIGHUP and SIGINT, the session manager's request to commit data, and a quit of the application. A
/// signal handler only writes a byte into a pipe (all it may safely do) and the loop reads it there, so an end never
/// cuts into running code, and a second signal while the program ends changes nothing. Where the loop has not ended
/// the program 2 s after the first signal (held up in the window system, say), the signal ends it unsaved: SIGALRM
/// is this class's. One at a time.
class SessionEnd : public QObject
{
    Q_OBJECT

public:
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

signals:
    /// The program should end as the user's Exit ends it.
    void endRequested();

private:
    void readSignals();

    int readEnd = -1;
    QSocketNotifier *notifier = nullptr;
};

} // namespace platform
