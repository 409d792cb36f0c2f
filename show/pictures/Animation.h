// An animated picture playing in place: each next frame decoded on a worker while the present one shows, put up
// at its due time on the user-interface thread, frozen while the show is paused.
#pragma once

#include "pictureDecode.h"

#include <QImage>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace platform
{
class Clock;
} // namespace platform

namespace pictures
{

class GifFrames;
class PictureLoader;

/// Plays the frames of an animation whose first frame is on screen. Only the frame shown and the next one, once
/// decoded, are held. It starts paused. A frame that cannot be decoded in time, or is damaged, ends the animation
/// on the frame before; so does the end of its loops. Dropping it never waits for a worker.
class Animation : public QObject
{
    Q_OBJECT

public:
    /// gifFrames gave first last, with its delay; time is taken from steady, which must outlive the animation. A
    /// frame may take timeLimit to decode, as a picture may.
    Animation(std::shared_ptr<GifFrames> gifFrames,
        QImage first,
        platform::Clock &steady,
        QObject *parent = nullptr,
        std::chrono::milliseconds timeLimit = decodeTimeLimit);
    ~Animation() override;

    /// Paused, the frame stays and keeps what was left of its time; resumed, it shows for that rest.
    void setPaused(bool paused);
    [[nodiscard]] bool isPaused() const;
    /// No frame will follow: the last one shown stays.
    [[nodiscard]] bool hasEnded() const;
    [[nodiscard]] const QImage &frame() const;
    /// Frames shown so far, the first included.
    [[nodiscard]] int framesShown() const;
    /// Whether the next frame is decoded and waits for its time.
    [[nodiscard]] bool isNextReady() const;

    /// Puts the next frame up if its time has come on the clock and it is decoded. The animation's own timer calls
    /// it at the due time; a test with a clock of its own calls it after moving that clock.
    void wake();

signals:
    /// frame() is a new one.
    void frameChanged();

private:
    void decodeNext();
    void nextDecoded();
    void wakeAtDueTime();
    void end();

    std::shared_ptr<GifFrames> frames;
    platform::Clock &clock;
    PictureLoader *loader;
    QTimer *timer;
    QImage shown;
    std::chrono::milliseconds shownDelay;
    std::optional<QImage> next;
    std::chrono::milliseconds nextDelay{0};
    std::chrono::milliseconds dueAt{0}; ///< on the steady clock, while playing
    std::chrono::milliseconds timeLeft; ///< of the frame shown, while paused
    int shownCount = 1;
    bool paused = true;
    bool ended = false;
};

} // namespace pictures
