// An animated picture playing in place: frames decoded one ahead on the picture workers, shown on time.
#include "Animation.h"

#include "GifFrames.h"
#include "PictureLoader.h"
#include "platform/Clock.h"

#include <QTimer>

#include <algorithm>

namespace pictures
{

Animation::Animation(std::shared_ptr<GifFrames> gifFrames,
    QImage first,
    platform::Clock &steady,
    QObject *parent,
    std::chrono::milliseconds timeLimit)
    : QObject(parent)
    , frames(std::move(gifFrames))
    , clock(steady)
    , loader(nullptr)
    , timer(new QTimer(this))
    , shown(std::move(first))
    , shownDelay(frames ? frames->delay() : delayForShortFrames)
    , timeLeft(shownDelay)
{
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer); // a coarse timer is 5 % late or early: a frame of 100 ms would wander
    connect(timer, &QTimer::timeout, this, &Animation::wake);
    if (!frames) {
        ended = true;
        return;
    }
    // The worker owns the frames while it decodes one: the decoder holds them, and the loader gives it up on
    // a frame that takes longer than a picture may.
    loader = new PictureLoader(
        timeLimit,
        [held = frames](const QByteArray &hostPath, const TargetSize &targetFor) {
            DecodedPicture picture;
            picture.hostPath = hostPath;
            picture.natural = held->screenSize();
            if (!targetFor(picture.natural).isEmpty()) // empty: given up before it began
                picture.image = held->next();
            if (picture.image.isNull())
                picture.error = platform::ErrorNumber::InvalidPicture;
            return picture;
        },
        this);
    connect(loader, &PictureLoader::ready, this, &Animation::nextDecoded);
    decodeNext();
}

Animation::~Animation() = default;

void Animation::setPaused(bool pause)
{
    if (pause == paused)
        return;
    paused = pause;
    const std::chrono::milliseconds now = clock.steadyTime();
    if (paused) {
        timeLeft = std::max(std::chrono::milliseconds(0), dueAt - now);
        timer->stop();
    } else {
        dueAt = now + timeLeft;
        wakeAtDueTime();
    }
}

bool Animation::isPaused() const
{
    return paused;
}

bool Animation::hasEnded() const
{
    return ended;
}

const QImage &Animation::frame() const
{
    return shown;
}

int Animation::framesShown() const
{
    return shownCount;
}

bool Animation::isNextReady() const
{
    return next.has_value();
}

void Animation::wake()
{
    if (paused || ended || !next)
        return;
    const std::chrono::milliseconds now = clock.steadyTime();
    if (now < dueAt) {
        wakeAtDueTime();
        return;
    }
    shown = std::move(*next);
    next.reset();
    shownDelay = nextDelay;
    ++shownCount;
    // On time, the next frame is due a delay after this one was; a frame that came late (its decode, a busy
    // machine) gets its whole delay from now, rather than the frames after it hurrying to catch up.
    dueAt = (now - dueAt >= shownDelay ? now : dueAt) + shownDelay;
    decodeNext();
    emit frameChanged(); // last: a handler may let go of the animation
}

void Animation::decodeNext()
{
    if (!ended && loader && !loader->isPending() && !next)
        loader->request(QByteArrayLiteral("frame"), [](QSize natural) {
            return natural;
        });
}

void Animation::nextDecoded()
{
    const DecodedPicture picture = loader->take();
    if (!picture.ok()) {
        end();
        return;
    }
    next = picture.image;
    nextDelay = frames->delay(); // the worker is done with the frames: the result has come
    wake();
}

void Animation::wakeAtDueTime()
{
    if (paused || ended || !next)
        return;
    const auto wait = std::max(std::chrono::milliseconds(0), dueAt - clock.steadyTime());
    timer->start(wait);
}

// No frame follows: the file and the composite are let go of, on this thread if no worker holds them.
void Animation::end()
{
    ended = true;
    timer->stop();
    next.reset();
    frames.reset();
    if (loader) {
        loader->cancel();
        loader->deleteLater();
        loader = nullptr;
    }
}

} // namespace pictures
