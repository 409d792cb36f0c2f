// Colour management of decoded pictures: from the profile a picture carries (or sRGB) to the display's (or sRGB),
// through Little CMS, on the decode workers.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <memory>

class QImage;

namespace pictures
{

/// How the pixels given to a transform are laid out, eight bits a channel.
enum class PixelLayout {
    Rgb, ///< QImage::Format_RGB888 in memory, the shown image's: red, green, blue
    Bgr,
    Grey,
    Cmyk,
    InvertedCmyk, ///< as Adobe's encoders write CMYK and YCCK JPEGs: 255 is no ink
};

/// Profiles larger than this are not read: real ones are a few hundred kilobytes at most.
constexpr qsizetype largestProfile = qsizetype(4) * 1024 * 1024;

/// An RGB profile (ICC bytes) of the colour space whose primaries have these CIE XYZ values (red, green, blue; the
/// white is their sum) and whose channels follow these gammas. Empty when they describe no colour space: a primary
/// out of range or on a line with the others, a gamma beyond 0.1 to 10.
[[nodiscard]] QByteArray calibratedRgbProfile(
    const std::array<std::array<double, 3>, 3> &primaries, const std::array<double, 3> &gammas);

/// A conversion from a picture's colours to the display's, output as Rgb (CMYK as blue, green, red). Safe to use from
/// several threads at once.
class ColourTransform
{
public:
    ~ColourTransform();
    ColourTransform(const ColourTransform &) = delete;
    ColourTransform &operator=(const ColourTransform &) = delete;

    /// The transform from pictureProfile (ICC bytes; empty for an untagged picture, which is sRGB) for pixels laid
    /// out as input, to displayProfile (empty: sRGB). A picture profile that is damaged, hostile, too large or does
    /// not fit the pixels is passed over: the picture is then converted as an untagged one (a damaged display
    /// profile counts as sRGB). Nothing where nothing needs converting: an untagged picture for an sRGB display, or
    /// untagged CMYK. Transforms are kept per pair of profiles, so a show of one camera's pictures makes one.
    [[nodiscard]] static std::shared_ptr<const ColourTransform> between(
        QByteArrayView pictureProfile, PixelLayout input, QByteArrayView displayProfile = {});

    /// Converts count pixels from in to out, three bytes a pixel: Rgb, or blue, green, red from CMYK (as the row
    /// shrinker takes its rows). In and out may be the same memory for an Rgb input.
    void convert(const uchar *in, uchar *out, qsizetype count) const;

    /// Converts an image of Format_RGB888 in place: for an Rgb transform each pixel, for a Grey one the grey each
    /// pixel holds (its three channels alike). Other transforms leave it as it is.
    void convertImage(QImage &image) const;

    [[nodiscard]] PixelLayout input() const;

private:
    ColourTransform(void *transform, PixelLayout input);

    void *handle; ///< the Little CMS transform
    PixelLayout layout;
};

} // namespace pictures
