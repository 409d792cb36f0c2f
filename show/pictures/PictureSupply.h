// Where a show's pictures come from: the read-ahead, the wait for a decode, and the memo of failed files.
#pragma once

#include "PictureLoader.h"
#include "pictureDecode.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <optional>

namespace pictures
{

/// Where a show's pictures come from. Every picture is decoded on a worker, the next one while the present one is
/// on screen; the user-interface thread only waits, running events meanwhile. Pictures that failed are remembered
/// by their file, so that an unchanged one costs one stat rather than another attempt. Holds at most one picture
/// (prepared or being decoded) besides the one on screen.
class PictureSupply
{
public:
    PictureSupply();
    /// For a display of its own colours, whose ICC profile is given (empty: sRGB).
    explicit PictureSupply(const QByteArray &displayProfile);
    /// For the tests and benchmarks: a loader with its own time limit and decoder.
    PictureSupply(std::chrono::milliseconds timeLimit, PictureLoader::Decoder decoder);

    /// Starts decoding hostPath in the background for a later obtain(), unless it is being prepared already.
    void prepare(const QByteArray &hostPath, TargetSize targetFor);

    /// The picture at hostPath at the size targetFor gives: the prepared one while its file is unchanged, else
    /// decoded afresh. Runs the event loop, waiting for events, until it is decoded. Nothing when stillWanted turns
    /// false meanwhile (the show was stopped): nothing is then left decoding for it. A failure (the file is gone,
    /// damaged, refused, or took longer than the time limit) comes back as the picture's error; only one that failed on
    /// the file's bytes is remembered.
    [[nodiscard]] std::optional<DecodedPicture> obtain(
        const QByteArray &hostPath, const TargetSize &targetFor, const std::function<bool()> &stillWanted);

    /// Whether the picture at hostPath failed before and its file is the same now (one stat): a changed file is
    /// forgotten, to be tried again.
    [[nodiscard]] bool knownToFail(const QByteArray &hostPath);

    /// Drops the prepared picture and any decode under way (a stop).
    void discard();

    /// The path being prepared or prepared; empty when none.
    [[nodiscard]] QByteArray preparedPath() const;
    /// A prepared picture waits to be taken.
    [[nodiscard]] bool isPrepared() const;

private:
    void start(const QByteArray &hostPath, TargetSize targetFor);
    [[nodiscard]] bool wait(const std::function<bool()> &stillWanted);
    DecodedPicture takeRemembering();

    PictureLoader loader;
    /// The file as it was when its decode was asked for: a failure is remembered against it.
    std::optional<FileIdentity> requestedIdentity;
    QHash<QByteArray, std::optional<FileIdentity>> failed;
};

} // namespace pictures
