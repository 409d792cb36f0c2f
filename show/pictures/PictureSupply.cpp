#include "PictureSupply.h"

#include <QCoreApplication>

namespace pictures
{

using platform::ErrorNumber;

namespace
{

DecodedPicture failure(const QByteArray &hostPath)
{
    DecodedPicture picture;
    picture.hostPath = hostPath;
    picture.error = ErrorNumber::InvalidPicture;
    return picture;
}

} // namespace

PictureSupply::PictureSupply() = default;

PictureSupply::PictureSupply(std::chrono::milliseconds timeLimit, PictureLoader::Decoder decoder)
    : loader(timeLimit, std::move(decoder))
{
}

void PictureSupply::prepare(const QByteArray &hostPath, TargetSize targetFor)
{
    if (loader.requestedPath() != hostPath || !(loader.isPending() || loader.isReady()))
        start(hostPath, std::move(targetFor));
}

// False when no decode could start: too many decodes given up on still run. That is no fault of the file's, so it
// is not remembered.
bool PictureSupply::start(const QByteArray &hostPath, TargetSize targetFor)
{
    loader.cancel(); // before the count is read: a decode given up on here counts too
    if (PictureLoader::stragglers() >= PictureLoader::mostStragglers)
        return false;
    requestedIdentity = currentIdentity(hostPath);
    loader.request(hostPath, std::move(targetFor));
    return true;
}

std::optional<DecodedPicture> PictureSupply::obtain(
    const QByteArray &hostPath, const TargetSize &targetFor, const std::function<bool()> &stillWanted)
{
    if (loader.requestedPath() == hostPath && (loader.isPending() || loader.isReady())) {
        if (!wait(stillWanted))
            return std::nullopt;
        const bool unchanged = requestedIdentity == currentIdentity(hostPath);
        DecodedPicture prepared = loader.take();
        if (prepared.ok() && PictureLoader::isCurrent(prepared) && prepared.image.size() == targetFor(prepared.natural))
            return prepared;
        if (!prepared.ok() && unchanged) {
            failed.insert(hostPath, requestedIdentity);
            return prepared;
        }
    }
    if (!start(hostPath, targetFor))
        return failure(hostPath);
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
    DecodedPicture picture = loader.take();
    if (!picture.ok())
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
