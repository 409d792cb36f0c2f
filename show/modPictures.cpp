#include "modPictures.h"

#include "platform/FileSystem.h"
#include "platform/MousePointer.h"
#include "platform/PictureBox.h"
#include "platform/Screen.h"
#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/Yield.h"

#include <algorithm>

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

void fitPicture(platform::Services &services,
    const QString &path,
    platform::PictureBox &image,
    std::int32_t screenWidth,
    std::int32_t screenHeight,
    const std::function<bool()> &stillWanted)
{
    const HourglassWhile hourglass(services.mousePointer);
    services.yield();
    if (stillWanted && !stillWanted())
        return;
    image.hide();
    image.load(services.fileSystem.hostPath(path));
    const float twipsX = services.screen.twipsPerPixelX();
    const float twipsY = services.screen.twipsPerPixelY();
    const Fit fit = fitGeometry(image.naturalHimetric(twipsX, twipsY), screenWidth, screenHeight, twipsX, twipsY);
    image.setStretch(fit.scaled);
    if (fit.scaled)
        image.resize(platform::toPixels(fit.width, twipsX), platform::toPixels(fit.height, twipsY));
    image.render();
}

} // namespace modPictures
