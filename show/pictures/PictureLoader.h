// The decode worker: one picture at a time on a worker thread, with a time limit, for the user-interface thread.
#pragma once

#include "pictureDecode.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
template <typename T> class QFutureWatcher;

namespace pictures
{

/// A picture that could not be had: InvalidPicture for hostPath, with no image.
[[nodiscard]] DecodedPicture refusedPicture(const QByteArray &hostPath);

/// Decodes one picture at a time on a worker thread for the user-interface thread, which takes the result once it
/// is ready. Holds at most one request or result: a new request supersedes the one before, whose result is
/// dropped. Only QImage is made off the user-interface thread.
class PictureLoader : public QObject
{
    Q_OBJECT

public:
    /// Decodes a picture; runs on a worker and must own what it uses.
    using Decoder = std::function<DecodedPicture(const QByteArray &hostPath, const TargetSize &targetFor)>;

    /// Decodes given up on (timed out, cancelled, superseded or left by a destroyed loader) that may still run
    /// holding a picture, of one loader (so that a new show's pictures never wait for an old show's) and of the
    /// whole program; with this many, a request waits until one ends. A given-up decode still reading its file holds
    /// no picture and does not count.
    static constexpr int mostStragglers = 3;
    static constexpr int mostStragglersOfAll = 2 * mostStragglers;

    /// A loader with decodePicture and decodeTimeLimit.
    explicit PictureLoader(QObject *parent = nullptr);
    PictureLoader(std::chrono::milliseconds timeLimit, Decoder decoder, QObject *parent = nullptr);
    /// Gives up on a running decode without waiting for it: the worker holds nothing of the loader.
    ~PictureLoader() override;

    /// Starts decoding hostPath at the size targetFor gives, dropping any earlier request or result; while too many
    /// given-up decodes run, it starts as soon as one has ended. ready() follows from the event loop, never inside
    /// this call: with the picture, or with InvalidPicture when the decode works longer than the time limit (its
    /// thread's processor time, or four times the limit of any time once it started), or no decode could start
    /// within the limit.
    void request(const QByteArray &hostPath, TargetSize targetFor);

    /// A request is outstanding: no result yet.
    [[nodiscard]] bool isPending() const;
    /// A result waits to be taken.
    [[nodiscard]] bool isReady() const;
    /// Why the loader itself refused the result waiting, if it did: no verdict on the file's bytes then.
    enum class GivenUp {
        No,
        Busy, ///< too many given-up decodes still run
        OutOfTime,
    };
    [[nodiscard]] GivenUp givenUp() const;
    /// The path of the outstanding request or of the result waiting; empty when idle.
    [[nodiscard]] QByteArray requestedPath() const;

    /// The result, leaving the loader idle. Only when isReady(); otherwise an InvalidPicture result.
    [[nodiscard]] DecodedPicture take();

    /// Drops the request or result; a decode still running finishes unseen.
    void cancel();

    /// Whether a decoded picture still stands for its file: one stat, the same device, inode, size and modification
    /// time as the file it was read from.
    [[nodiscard]] static bool isCurrent(const DecodedPicture &picture);

    /// Given-up decodes still running, program-wide, holding a picture or still reading their file.
    [[nodiscard]] static int stragglers();

signals:
    /// A result can be taken.
    void ready();

private:
    struct Job;

    void startWhenFree(TargetSize targetFor);
    void startJob(TargetSize targetFor);
    void jobFinished();
    void timedOut();
    void takeFinished();
    void abandon();
    void deliver(DecodedPicture picture, GivenUp why = GivenUp::No);

    std::chrono::milliseconds limit;
    Decoder decoder;
    QTimer *deadline;
    /// This loader's given-up decodes that hold a picture; shared with their workers.
    std::shared_ptr<std::atomic<int>> ownHolding = std::make_shared<std::atomic<int>>(0);
    QElapsedTimer busySince;
    QElapsedTimer startedAt;
    std::shared_ptr<Job> job;
    QFutureWatcher<DecodedPicture> *watcher = nullptr;
    QByteArray path;
    std::optional<DecodedPicture> result;
    bool pending = false;
    GivenUp refusal = GivenUp::No;
    quint64 generation = 0;
};

} // namespace pictures
