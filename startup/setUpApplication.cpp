// The application-wide settings the program starts with, and the threads it keeps for the run.
#include "setUpApplication.h"

#include "platform/MessageBoxes.h"
#include "platform/session/SessionEnd.h"
#include "platform/session/TextCursorRest.h"

#include <QApplication>
#include <QIcon>
#include <QSemaphore>
#include <QThreadPool>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace startup
{

namespace
{

// glibc raises its threshold for mapping a block of its own to the size of each large block freed, so that after
// the first picture every later one came from the heaps and its pages stayed with the process once freed. A fixed
// threshold gives each picture its own mapping, returned whole when the picture goes.
constexpr int ownMappingFrom = 256 * 1024; // bytes
// glibc gives each new thread that allocates a heap of its own, up to eight per core, each holding 64 MiB of address
// space for good: under a limit on the address space, a few of them left no room for the stack of one more thread.
// The threads allocate little but pictures (mapped blocks of their own, above): two heaps serve them all.
constexpr int mostHeaps = 2;

// The threads the program makes after the start: the D-Bus connection's, the picture decoder's pool (at most five)
// and one to spare.
constexpr int laterThreads = 7;
// A thread the system gives is running within microseconds; one not running by then was refused.
constexpr int startedWithinMs = 2000;
// What a program that cannot start ends with.
constexpr int cannotStartStatus = 1;

// How many more threads the system gives this process now, up to wanted: made, counted and ended again.
int threadsToBeHad(int wanted)
{
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::vector<std::thread> made;
    made.reserve(std::size_t(wanted));
    try {
        while (int(made.size()) < wanted) {
            made.emplace_back([&] {
                std::unique_lock lock(mutex);
                released.wait(lock, [&] {
                    return done;
                });
            });
        }
    } catch (const std::system_error &) {
        // the system's limit (threads, processes of the user, address space) is reached
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_all();
    for (std::thread &thread : made)
        thread.join();
    return int(made.size());
}

// Makes count threads in the pool at once and keeps them for the run; false when the system refused one.
bool keepPoolThreads(QThreadPool &pool, int count)
{
    struct Gate {
        QSemaphore started;
        QSemaphore open;
    };
    // Shared with the tasks: a refused thread's task never runs and holds it for good.
    const auto gate = std::make_shared<Gate>();
    pool.setExpiryTimeout(-1);
    pool.setMaxThreadCount(count);
    for (int i = 0; i < count; ++i) {
        pool.start([gate] {
            gate->started.release();
            gate->open.acquire();
        });
    }
    const bool all = gate->started.tryAcquire(count, startedWithinMs);
    gate->open.release(count);
    return all;
}

} // namespace

namespace
{

QtMessageHandler standardHandler = nullptr;
// Qt's remarks while the application is being made, held back: where it cannot be made they would come before the
// one line that says so, and where it can they are printed once it stands.
std::optional<QList<std::pair<QtMsgType, QString>>> heldBack;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // The first remark held back says why (no display, say); the fatal message what it means.
        const QString cause = heldBack && !heldBack->isEmpty() ? heldBack->first().second.trimmed() : QString();
        const QString line = message.section(u'\n', 0, 0) + (cause.isEmpty() ? QString() : " (" + cause + u')');
        std::fprintf(stderr, "Zel Slideshow cannot go on: %s\n", qPrintable(line));
        std::fflush(nullptr);
        std::_Exit(cannotStartStatus);
    }
    if (heldBack)
        heldBack->append({type, message});
    else if (standardHandler)
        standardHandler(type, context, message);
}

} // namespace

void endFatalErrorsInOneLine()
{
    heldBack.emplace();
    standardHandler = qInstallMessageHandler(handleMessage);
}

void setUpApplication()
{
    if (heldBack) {
        const auto remarks = *std::exchange(heldBack, std::nullopt);
        for (const auto &[type, message] : remarks)
            handleMessage(type, QMessageLogContext(), message);
    }
    mallopt(M_MMAP_THRESHOLD, ownMappingFrom);
    mallopt(M_ARENA_MAX, mostHeaps);
    QApplication::setApplicationName(QStringLiteral("Zel Slideshow"));
    // Docks and task bars match every window of ours to the menu entry of this name.
    QApplication::setDesktopFileName(QStringLiteral("org.example.zelslideshow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Hiding the control window during a show must not end the program; only its own end does.
    QApplication::setQuitOnLastWindowClosed(false);
    // An idle program sleeps: the text cursor stops blinking a while after the last input.
    new platform::TextCursorRest(qApp);
}

QString keepThreads()
{
    QThreadPool &shared = *QThreadPool::globalInstance();
    const int wanted = shared.maxThreadCount() + laterThreads;
    const int available = threadsToBeHad(wanted);
    if (available <= laterThreads)
        return QStringLiteral("Zel Slideshow cannot start: the system gives it %1 more threads, and it needs at "
                              "least %2. Close some programs, or raise the limit on the processes and memory the "
                              "program may have.")
            .arg(available)
            .arg(laterThreads + 1);
    if (!keepPoolThreads(shared, std::min(shared.maxThreadCount(), available - laterThreads))) {
        // The refused thread's work is lost and the pool waits for it: no drawing is safe any more, not even a box.
        std::fputs("Zel Slideshow cannot start: the system refused it a thread.\n", stderr);
        std::_Exit(cannotStartStatus);
    }
    return {};
}

void cannotStart(const QString &problem, platform::SessionEnd &sessionEnd)
{
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    QObject::connect(&sessionEnd, &platform::SessionEnd::endRequested, [] {
        std::_Exit(cannotStartStatus);
    });
    platform::QtMessageBoxes boxes;
    static_cast<platform::MessageBoxes &>(boxes).show(problem);
    // Qt's own tear-down would wait for the thread the system refused.
    std::fflush(nullptr);
    std::_Exit(cannotStartStatus);
}

} // namespace startup
