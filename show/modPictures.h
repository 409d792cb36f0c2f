// Fitting a picture to the screen and loading it for a tick: the geometry in twips and device pixels.
#pragma once

#include "show/pictures/pictureDecode.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform
{
class Screen;
struct Services;
} // namespace platform

namespace pictures
{
class PictureBox;
class PictureSupply;
} // namespace pictures

/// Fitting a picture to the screen: shrunk when too large, never enlarged, proportions kept.
namespace modPictures
{

/// HIMETRIC units (1/100 mm) per twip, as the picture control counts them.
constexpr double himetricPerTwip = 1.763804247461;

struct Fit {
    /// Whether the picture is drawn scaled to width x height; otherwise it shows at its natural size.
    bool scaled = false;
    /// Twips; whole pixels when scaled, the natural size otherwise.
    float width = 0;
    float height = 0;
};

/// The size a picture of natural size naturalHimetric takes on a screen of screenWidth x screenHeight twips.
/// A length equal to the screen's fits. Sizes set on the control are whole pixels, so the lengths compared after
/// setting one are whole pixels too.
[[nodiscard]] Fit fitGeometry(QSize naturalHimetric,
    std::int32_t screenWidth,
    std::int32_t screenHeight,
    float twipsPerPixelX,
    float twipsPerPixelY);

/// The screen as the fitting sees it when one picture pixel is one device pixel: its size in whole twips, and the
/// twips one device pixel spans (the screen's twips per pixel divided by its device pixel ratio).
struct DeviceScreen {
    std::int32_t widthTwips = 0;
    std::int32_t heightTwips = 0;
    float twipsPerPixelX = 15;
    float twipsPerPixelY = 15;
};

/// The screen at a device pixel ratio, with its size in twips as given.
[[nodiscard]] DeviceScreen deviceScreen(
    const platform::Screen &screen, std::int32_t widthTwips, std::int32_t heightTwips, double devicePixelRatio);

/// A length of whole pixels in HIMETRIC, rounded to whole units as the picture control reports it.
[[nodiscard]] QSize himetricOf(QSize pixels, float twipsPerPixelX, float twipsPerPixelY);

struct PixelFit {
    /// Whether the picture is shrunk; otherwise it shows at its natural size.
    bool scaled = false;
    /// Device pixels.
    QSize size;
};

/// fitGeometry in device pixels: the size a picture of natural device pixels takes on the screen.
[[nodiscard]] PixelFit pixelFit(QSize natural, const DeviceScreen &screen);

/// The decode size for a show on this screen: plain arithmetic over a copy, safe on a worker.
[[nodiscard]] pictures::TargetSize decodeSizeFor(const DeviceScreen &screen);

/// Loads the picture at path into image and sizes it for the screen (twips), with the hourglass pointer meanwhile.
/// The picture is decoded by supply on a worker, at the size it is shown at, one picture pixel to one device
/// pixel; the user-interface thread runs events until it is ready. The picture stays hidden; the caller shows it
/// once it stands in its place. stillWanted, when given, is asked after the yield and while the picture decodes: a
/// show stopped meanwhile loads nothing. Throws RuntimeError when the picture cannot be loaded; the pointer is
/// back to the default either way.
void fitPicture(platform::Services &services,
    const QString &path,
    pictures::PictureBox &image,
    std::int32_t screenWidth,
    std::int32_t screenHeight,
    pictures::PictureSupply &supply,
    const std::function<bool()> &stillWanted = {});

} // namespace modPictures
