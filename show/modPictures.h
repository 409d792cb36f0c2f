#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform
{
class PictureBox;
struct Services;
} // namespace platform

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

/// Loads the picture at path into image and sizes it for the screen (twips), with the hourglass pointer meanwhile.
/// The picture stays hidden; the caller shows it once it stands in its place. stillWanted, when given, is asked
/// after the yield: a show stopped during it loads nothing. Throws RuntimeError when the picture cannot be loaded;
/// the pointer is back to the default either way.
void fitPicture(platform::Services &services,
    const QString &path,
    platform::PictureBox &image,
    std::int32_t screenWidth,
    std::int32_t screenHeight,
    const std::function<bool()> &stillWanted = {});

} // namespace modPictures
