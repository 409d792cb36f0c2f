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

// How long the event loop has to end the program once a signal came: a loop held up (a start that hangs in the
// window system's drawing, a save that never returns) must not keep the program from ending.
constexpr unsigned endWithinSeconds = 2;

// The pipe's write end and the first signal, for the handlers: a handler can reach nothing but what lives at file
// level.
volatile sig_atomic_t signalPipe = -1;
volatile sig_atomic_t firstSignal = 0;

extern "C" void onEndingSignal(int number)
{
    const int saved = errno;
    if (firstSignal == 0) {
        firstSignal = number;
        ::alarm(endWithinSeconds);
    }
    const char byte = char(number);
    // Non-blocking: with the pipe full the program has been told already.
    if (::write(signalPipe, &byte, 1) < 0) { }
    errno = saved;
}

// The event loop did not end the program in time: it ends unsaved, by the signal it was sent.
extern "C" void onEndOverdue(int)
{
    struct sigaction standard {
    };
    standard.sa_handler = SIG_DFL;
    ::sigaction(firstSignal, &standard, nullptr);
    ::raise(firstSignal);
    ::_exit(128 + firstSignal);
}

void handle(int number, void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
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
        handle(SIGALRM, onEndOverdue);
        for (int number : endingSignals)
            handle(number, onEndingSignal);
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
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
    firstSignal = 0;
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
