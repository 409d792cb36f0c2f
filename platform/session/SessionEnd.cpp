// Signals and the desktop session's end turned into one request on the event loop.
#include "SessionEnd.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{

constexpr std::array endingSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe's write end, for the signal handler: a handler can reach nothing but what lives at file level.
volatile sig_atomic_t signalPipe = -1;

extern "C" void onEndingSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // Non-blocking: with the pipe full the program has been told already.
    if (::write(signalPipe, &byte, 1) < 0) { }
    errno = saved;
}

} // namespace

SessionEnd::SessionEnd(QObject *parent)
    : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readEnd = ends[0];
        signalPipe = ends[1];
        notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &SessionEnd::readSignals);
        struct sigaction action {
        };
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : endingSignals)
            ::sigaction(number, &action, nullptr);
    }
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The desktop session is ending (or saving itself): the user's choices are saved now, as at Exit.
        connect(application, &QGuiApplication::commitDataRequest, this, &SessionEnd::endRequested);
        connect(application, &QCoreApplication::aboutToQuit, this, &SessionEnd::endRequested);
    }
}

SessionEnd::~SessionEnd()
{
    if (readEnd < 0)
        return;
    for (int number : endingSignals)
        std::signal(number, SIG_DFL);
    ::close(signalPipe);
    signalPipe = -1;
    ::close(readEnd);
}

void SessionEnd::readSignals()
{
    char bytes[64];
    bool any = false;
    while (::read(readEnd, bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit endRequested();
}

} // namespace platform
