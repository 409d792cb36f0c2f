// Where a show's pictures come from: the read-ahead, the wait for a decode, and the memo of failed files.
#include "PictureSupply.h"

#include <QCoreApplication>

namespace pictures
{

namespace
{

// Only a decode that failed on the file's bytes says the file is bad: a time-out, a refusal for being busy or a
// file that could not be opened may go another time.
bool failedOnItsBytes(const DecodedPicture &picture, PictureLoader::GivenUp givenUp)
{
    return givenUp == PictureLoader::GivenUp::No && picture.error == platform::ErrorNumber::InvalidPicture;
}

} // namespace

PictureSupply::PictureSupply() = default;

PictureSupply::PictureSupply(const QByteArray &displayProfile)
    : loader(decodeTimeLimit, [displayProfile](const QByteArray &hostPath, const TargetSize &targetFor) {
        return decodePictureForDisplay(hostPath, targetFor, displayProfile);
    })
{
}

PictureSupply::PictureSupply(std::chrono::milliseconds timeLimit, PictureLoader::Decoder decoder)
    : loader(timeLimit, std::move(decoder))
{
}

void PictureSupply::prepare(const QByteArray &hostPath, TargetSize targetFor)
{
    if (loader.requestedPath() != hostPath || !(loader.isPending() || loader.isReady()))
        start(hostPath, std::move(targetFor));
}

void PictureSupply::start(const QByteArray &hostPath, TargetSize targetFor)
{
    requestedIdentity = currentIdentity(hostPath);
    loader.request(hostPath, std::move(targetFor));
}

std::optional<DecodedPicture> PictureSupply::obtain(
    const QByteArray &hostPath, const TargetSize &targetFor, const std::function<bool()> &stillWanted)
{
    if (loader.requestedPath() == hostPath && (loader.isPending() || loader.isReady())) {
        if (!wait(stillWanted))
            return std::nullopt;
        const bool unchanged = requestedIdentity == currentIdentity(hostPath);
        const PictureLoader::GivenUp givenUp = loader.givenUp();
        DecodedPicture prepared = loader.take();
        if (prepared.ok() && PictureLoader::isCurrent(prepared) && prepared.image.size() == targetFor(prepared.natural))
            return prepared;
        if (!prepared.ok() && unchanged && failedOnItsBytes(prepared, givenUp)) {
            failed.insert(hostPath, requestedIdentity);
            return prepared;
        }
    }
    start(hostPath, targetFor);
    if (!wait(stillWanted))
        return std::nullopt;
    return takeRemembering();
}

bool PictureSupply::wait(const std::function<bool()> &stillWanted)
{
    while (loader.isPending()) {
        if (stillWanted && !stillWanted()) {
            loader.cancel();
            return false;
        }
        // Blocks until an event comes: the decode's end, its time limit, or the user's input.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (stillWanted && !stillWanted()) {
        loader.cancel();
        return false;
    }
    return true;
}

DecodedPicture PictureSupply::takeRemembering()
{
    const QByteArray hostPath = loader.requestedPath();
    const PictureLoader::GivenUp givenUp = loader.givenUp();
    DecodedPicture picture = loader.take();
    if (failedOnItsBytes(picture, givenUp))
        failed.insert(hostPath, requestedIdentity);
    return picture;
}

bool PictureSupply::knownToFail(const QByteArray &hostPath)
{
    const auto found = failed.constFind(hostPath);
    if (found == failed.constEnd())
        return false;
    if (*found == currentIdentity(hostPath))
        return true;
    failed.erase(found);
    return false;
}

void PictureSupply::discard()
{
    loader.cancel();
    requestedIdentity.reset();
}

QByteArray PictureSupply::preparedPath() const
{
    return loader.isPending() || loader.isReady() ? loader.requestedPath() : QByteArray();
}

bool PictureSupply::isPrepared() const
{
    return loader.isReady();
}

} // namespace pictures
