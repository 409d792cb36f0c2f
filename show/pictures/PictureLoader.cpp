// The decode worker: one picture at a time on a worker thread, with a time limit, for the user-interface thread.
#include "PictureLoader.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace pictures
{

using platform::ErrorNumber;

namespace
{

// Threads beyond the given-up decodes that may hold a picture: fresh work never waits for a thread.
constexpr int freeThreads = 2;

// A pool of the loaders' own, large enough that given-up decodes never hold up fresh work (the program's global
// pool may have one thread on a small machine). It grows by a thread for each given-up decode still reading.
QThreadPool &pictureThreads()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(PictureLoader::mostStragglersOfAll + freeThreads);
        // A decode still running when the application goes would meet Qt's own image threads torn down and never
        // end, and the pool's destructor at exit would wait for it for ever: let it end while the application stands.
        qAddPostRoutine([] {
            pool.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

std::atomic<int> &stragglerCount()
{
    static std::atomic<int> count{0};
    return count;
}

// Given-up decodes that hold a picture, program-wide.
std::atomic<int> &holdingCount()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace

DecodedPicture refusedPicture(const QByteArray &hostPath)
{
    DecodedPicture picture;
    picture.hostPath = hostPath;
    picture.error = ErrorNumber::InvalidPicture;
    return picture;
}

// What a worker shares with its loader: whether it has finished and whether anyone still waits for it. The worker
// holds it by shared pointer, so a loader destroyed meanwhile leaves it nothing freed to touch.
struct PictureLoader::Job {
    /// Counts it as given up; under mutex. One still reading its file holds no picture and never will: it only
    /// takes a thread.
    void giveUp()
    {
        abandoned = true;
        ++stragglerCount();
        if (holdsPicture) {
            ++holdingCount();
            ++*ownerHolding;
        } else {
            pictureThreads().setMaxThreadCount(pictureThreads().maxThreadCount() + 1);
        }
    }
    /// Under mutex.
    void end()
    {
        finished = true;
        if (!abandoned)
            return;
        --stragglerCount();
        if (holdsPicture) {
            --holdingCount();
            --*ownerHolding;
        } else {
            pictureThreads().setMaxThreadCount(pictureThreads().maxThreadCount() - 1);
        }
    }

    std::mutex mutex;
    std::shared_ptr<std::atomic<int>> ownerHolding;
    bool started = false;
    bool holdsPicture = false; ///< its file is read as far as its size: the picture is decoded from here on
    bool finished = false;
    bool abandoned = false;
    clockid_t cpuClock = CLOCK_THREAD_CPUTIME_ID; ///< the worker thread's, once started
    std::chrono::milliseconds cpuAtStart{0}; ///< a pool thread has worked for earlier jobs
};

namespace
{

// How often a request refused for being busy is tried again, and how long a decode may go on with its thread
// blocked (a read that does not return, the wait for the full-size lock) rather than working.
constexpr std::chrono::milliseconds busyRetry{25};
constexpr int blockedLimitFactor = 4;

std::chrono::milliseconds cpuTime(clockid_t clock)
{
    timespec spent = {};
    if (clock_gettime(clock, &spent) != 0)
        return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec));
}

} // namespace

PictureLoader::PictureLoader(QObject *parent)
    : PictureLoader(decodeTimeLimit, &decodePicture, parent)
{
}

PictureLoader::PictureLoader(std::chrono::milliseconds timeLimit, Decoder decode, QObject *parent)
    : QObject(parent)
    , limit(timeLimit)
    , decoder(std::move(decode))
    , deadline(new QTimer(this))
{
    allowLargestPictures();
    pictureThreads();
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, this, &PictureLoader::timedOut);
}

PictureLoader::~PictureLoader()
{
    abandon();
}

void PictureLoader::request(const QByteArray &hostPath, TargetSize targetFor)
{
    abandon();
    path = hostPath;
    pending = true;
    busySince.start();
    startWhenFree(std::move(targetFor));
}

// While too many given-up decodes still run, tries again every little while, for as long as a decode may take.
void PictureLoader::startWhenFree(TargetSize targetFor)
{
    if (ownHolding->load() >= mostStragglers || holdingCount().load() >= mostStragglersOfAll) {
        const quint64 asked = generation;
        QTimer::singleShot(busyRetry, this, [this, asked, targetFor = std::move(targetFor)]() mutable {
            if (asked != generation || !pending)
                return;
            if (std::chrono::milliseconds(busySince.elapsed()) >= limit)
                deliver(refusedPicture(path), GivenUp::Busy);
            else
                startWhenFree(std::move(targetFor));
        });
        return;
    }
    startJob(std::move(targetFor));
}

void PictureLoader::startJob(TargetSize targetFor)
{
    const QByteArray hostPath = path;
    job = std::make_shared<Job>();
    job->ownerHolding = ownHolding;
    // The decode asks for its size once its header is read: from then on it holds a picture. One given up before
    // then decodes nothing.
    TargetSize sizeAsked = [shared = job, targetFor = std::move(targetFor)](QSize natural) {
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->abandoned)
                return QSize();
            shared->holdsPicture = true;
        }
        return targetFor(natural);
    };
    auto promise = std::make_shared<QPromise<DecodedPicture>>();
    watcher = new QFutureWatcher<DecodedPicture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, &PictureLoader::jobFinished);
    watcher->setFuture(promise->future());
    pictureThreads().start([promise, shared = job, decode = decoder, hostPath, targetFor = std::move(sizeAsked)] {
        promise->start();
        {
            const std::lock_guard lock(shared->mutex);
            pthread_getcpuclockid(pthread_self(), &shared->cpuClock);
            shared->cpuAtStart = cpuTime(shared->cpuClock);
            shared->started = true;
        }
        DecodedPicture picture;
        try {
            picture = decode(hostPath, targetFor);
        } catch (...) {
            picture = refusedPicture(hostPath);
        }
        promise->addResult(std::move(picture));
        {
            // Marked before the future reports, so a loader that hears of it never counts it as a straggler.
            const std::lock_guard lock(shared->mutex);
            shared->end();
        }
        promise->finish();
    });
    startedAt.start();
    deadline->start(limit);
}

bool PictureLoader::isPending() const
{
    return pending;
}

bool PictureLoader::isReady() const
{
    return result.has_value();
}

PictureLoader::GivenUp PictureLoader::givenUp() const
{
    return result ? refusal : GivenUp::No;
}

QByteArray PictureLoader::requestedPath() const
{
    return path;
}

DecodedPicture PictureLoader::take()
{
    if (!result)
        return refusedPicture(path);
    DecodedPicture picture = std::move(*result);
    abandon();
    return picture;
}

void PictureLoader::cancel()
{
    abandon();
}

bool PictureLoader::isCurrent(const DecodedPicture &picture)
{
    const std::optional<FileIdentity> now = currentIdentity(picture.hostPath);
    return picture.ok() && now && *now == picture.identity;
}

int PictureLoader::stragglers()
{
    return stragglerCount().load();
}

void PictureLoader::jobFinished()
{
    if (watcher && sender() == watcher)
        takeFinished();
}

void PictureLoader::timedOut()
{
    if (!job)
        return;
    bool finished = false;
    bool decoding = false;
    std::chrono::milliseconds worked{0};
    {
        const std::lock_guard lock(job->mutex);
        finished = job->finished;
        decoding = job->holdsPicture;
        if (job->started && !finished)
            worked = cpuTime(job->cpuClock) - job->cpuAtStart;
    }
    if (finished) { // its result is on its way: take it rather than give up
        takeFinished();
        return;
    }
    // Reading the file, the limit is of any time; decoding, it counts the decode's own work: not the time its
    // thread waited (for the full-size lock), nor the time the program was stopped.
    const auto elapsed = std::chrono::milliseconds(startedAt.elapsed());
    if (!decoding)
        worked = elapsed;
    const std::chrono::milliseconds blocked = limit * blockedLimitFactor - elapsed;
    if (worked >= limit || blocked <= std::chrono::milliseconds(0))
        deliver(refusedPicture(path), GivenUp::OutOfTime);
    else
        deadline->start(std::max(std::chrono::milliseconds(1), std::min(limit - worked, blocked)));
}

void PictureLoader::takeFinished()
{
    const QFuture<DecodedPicture> future = watcher->future();
    deliver(future.resultCount() > 0 ? future.result() : refusedPicture(path));
}

// Lets go of the job and the watcher; a job that has not finished becomes a straggler until it does.
void PictureLoader::abandon()
{
    ++generation;
    deadline->stop();
    if (watcher) {
        watcher->disconnect(this);
        watcher->deleteLater();
        watcher = nullptr;
    }
    if (job) {
        const std::lock_guard lock(job->mutex);
        if (!job->finished)
            job->giveUp();
    }
    job.reset();
    result.reset();
    refusal = GivenUp::No;
    path.clear();
    pending = false;
}

void PictureLoader::deliver(DecodedPicture picture, GivenUp why)
{
    const QByteArray hostPath = path;
    abandon();
    path = hostPath;
    result = std::move(picture);
    refusal = why;
    emit ready();
}

} // namespace pictures
