// Fitting a picture to the screen and loading it for a tick: the geometry in twips and device pixels.
#include "modPictures.h"

#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/session/MousePointer.h"
#include "platform/session/Screen.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/PictureSupply.h"

#include <algorithm>
#include <cmath>

namespace modPictures
{

namespace
{

// Puts the default pointer back however the load ends.
class HourglassWhile
{
public:
    explicit HourglassWhile(platform::MousePointer &target)
        : pointer(target)
    {
        pointer.set(platform::Pointer::Hourglass);
    }
    ~HourglassWhile()
    {
        pointer.set(platform::Pointer::Default);
    }
    HourglassWhile(const HourglassWhile &) = delete;
    HourglassWhile &operator=(const HourglassWhile &) = delete;

private:
    platform::MousePointer &pointer;
};

} // namespace

Fit fitGeometry(QSize naturalHimetric,
    std::int32_t screenWidth,
    std::int32_t screenHeight,
    float twipsPerPixelX,
    float twipsPerPixelY)
{
    const auto pixelWidth = [&](float twips) {
        return float(std::max(1, platform::toPixels(twips, twipsPerPixelX))) * twipsPerPixelX;
    };
    const auto pixelHeight = [&](float twips) {
        return float(std::max(1, platform::toPixels(twips, twipsPerPixelY))) * twipsPerPixelY;
    };
    const auto w = float(naturalHimetric.width());
    const auto h = float(naturalHimetric.height());
    const float proportion = h / w;
    const double naturalWidth = double(w) / himetricPerTwip;
    const double naturalHeight = double(h) / himetricPerTwip;
    const auto sw = float(screenWidth);
    const auto sh = float(screenHeight);

    Fit fit{true, 0, 0};
    if (proportion == 1.0f) {
        if (!(naturalWidth > screenHeight) && !(naturalHeight > screenWidth))
            return {false, float(naturalWidth), float(naturalHeight)};
        const float side = screenWidth > screenHeight ? sh : sw;
        fit.width = pixelWidth(side);
        fit.height = pixelHeight(side);
    } else if (naturalWidth > screenWidth) {
        fit.width = pixelWidth(sw);
        fit.height = pixelHeight(sw * proportion);
        if (fit.height > sh) {
            fit.height = pixelHeight(sh);
            fit.width = pixelWidth(sh / proportion);
        }
    } else if (naturalHeight > screenHeight) {
        fit.height = pixelHeight(sh);
        fit.width = pixelWidth(sh / proportion);
        if (fit.width > sw) {
            fit.width = pixelWidth(sw);
            fit.height = pixelHeight(sw * proportion);
        }
    } else {
        return {false, float(naturalWidth), float(naturalHeight)};
    }
    return fit;
}

DeviceScreen deviceScreen(
    const platform::Screen &screen, std::int32_t widthTwips, std::int32_t heightTwips, double devicePixelRatio)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return {widthTwips, heightTwips, float(screen.twipsPerPixelX() / ratio), float(screen.twipsPerPixelY() / ratio)};
}

QSize himetricOf(QSize pixels, float twipsPerPixelX, float twipsPerPixelY)
{
    // 2540 HIMETRIC units to the inch, 1440 twips to the inch.
    return {int(std::lround(pixels.width() * double(twipsPerPixelX) * 2540.0 / 1440.0)),
        int(std::lround(pixels.height() * double(twipsPerPixelY) * 2540.0 / 1440.0))};
}

PixelFit pixelFit(QSize natural, const DeviceScreen &screen)
{
    if (natural.isEmpty())
        return {false, natural};
    const Fit fit = fitGeometry(himetricOf(natural, screen.twipsPerPixelX, screen.twipsPerPixelY),
        screen.widthTwips,
        screen.heightTwips,
        screen.twipsPerPixelX,
        screen.twipsPerPixelY);
    if (!fit.scaled)
        return {false, natural};
    return {true,
        QSize(std::max(1, platform::toPixels(fit.width, screen.twipsPerPixelX)),
            std::max(1, platform::toPixels(fit.height, screen.twipsPerPixelY)))};
}

pictures::TargetSize decodeSizeFor(const DeviceScreen &screen)
{
    return [screen](QSize natural) {
        return pixelFit(natural, screen).size;
    };
}

void fitPicture(platform::Services &services,
    const QString &path,
    pictures::PictureBox &image,
    std::int32_t screenWidth,
    std::int32_t screenHeight,
    pictures::PictureSupply &supply,
    const std::function<bool()> &stillWanted)
{
    const HourglassWhile hourglass(services.mousePointer);
    services.yield();
    if (stillWanted && !stillWanted())
        return;
    image.setShown(false);
    const DeviceScreen screen = deviceScreen(services.screen, screenWidth, screenHeight, image.devicePixelRatioF());
    const std::optional<pictures::DecodedPicture> picture =
        supply.obtain(services.fileSystem.hostPath(path), decodeSizeFor(screen), stillWanted);
    if (!picture)
        return; // stopped while it decoded
    image.setPicture(*picture);
}

} // namespace modPictures
