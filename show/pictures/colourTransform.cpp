// Colour transforms through Little CMS, made once per pair of profiles and shared by the decode workers.
#include "colourTransform.h"

#include <QCryptographicHash>
#include <QHash>
#include <QImage>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pictures
{

namespace
{

cmsUInt32Number lcmsType(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Rgb:
        return TYPE_RGB_8;
    case PixelLayout::Bgr:
        return TYPE_BGR_8;
    case PixelLayout::Grey:
        return TYPE_GRAY_8;
    case PixelLayout::Cmyk:
        return TYPE_CMYK_8;
    case PixelLayout::InvertedCmyk:
        return TYPE_CMYK_8_REV;
    }
    return TYPE_RGB_8;
}

cmsColorSpaceSignature colourSpaceOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Grey:
        return cmsSigGrayData;
    case PixelLayout::Cmyk:
    case PixelLayout::InvertedCmyk:
        return cmsSigCmykData;
    case PixelLayout::Rgb:
    case PixelLayout::Bgr:
        break;
    }
    return cmsSigRgbData;
}

// What a transform writes: the shown image's red, green and blue, but blue, green and red for CMYK, whose rows are
// converted on their way into the row shrinker.
cmsUInt32Number outputType(PixelLayout input)
{
    return colourSpaceOf(input) == cmsSigCmykData ? TYPE_BGR_8 : TYPE_RGB_8;
}

// Closes a profile when it goes out of scope.
struct Profile {
    cmsHPROFILE handle = nullptr;
    ~Profile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
};

// An untagged picture's colours: sRGB, its grey the sRGB tone curve.
cmsHPROFILE standardProfile(PixelLayout layout)
{
    if (layout == PixelLayout::Grey) {
        const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
        cmsHPROFILE grey = curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : nullptr;
        if (curve)
            cmsFreeToneCurve(curve);
        return grey;
    }
    return colourSpaceOf(layout) == cmsSigRgbData ? cmsCreate_sRGBProfile() : nullptr;
}

// A profile the picture's pixels can go through: readable, of their colour space, and of a class that describes a
// device or a colour space (not a link between two).
cmsHPROFILE openProfile(QByteArrayView bytes, cmsColorSpaceSignature space)
{
    if (bytes.isEmpty() || bytes.size() > largestProfile)
        return nullptr;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!profile)
        return nullptr;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    const bool usable = cmsGetColorSpace(profile) == space
        && (kind == cmsSigInputClass || kind == cmsSigDisplayClass || kind == cmsSigOutputClass
            || kind == cmsSigColorSpaceClass);
    if (!usable) {
        cmsCloseProfile(profile);
        return nullptr;
    }
    return profile;
}

// The transforms made so far, by their pair of profiles. A show meets few profiles; a hostile folder of many is
// held to a few dozen by starting afresh.
struct Cache {
    std::mutex mutex;
    QHash<QByteArray, std::shared_ptr<const ColourTransform>> transforms;
};

Cache &cache()
{
    static Cache made;
    return made;
}

constexpr qsizetype mostCached = 32;

QByteArray keyOf(QByteArrayView pictureProfile, PixelLayout input, QByteArrayView displayProfile)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(pictureProfile);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(displayProfile);
    return hash.result() + char(int(input));
}

} // namespace

ColourTransform::ColourTransform(void *transform, PixelLayout input)
    : handle(transform)
    , layout(input)
{
}

ColourTransform::~ColourTransform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle));
}

std::shared_ptr<const ColourTransform> ColourTransform::between(
    QByteArrayView pictureProfile, PixelLayout input, QByteArrayView displayProfile)
{
    const bool cmyk = colourSpaceOf(input) == cmsSigCmykData;
    if (pictureProfile.isEmpty() && (displayProfile.isEmpty() || cmyk))
        return nullptr; // untagged: shown as it is
    const QByteArray key = keyOf(pictureProfile, input, displayProfile);
    Cache &made = cache();
    {
        const std::lock_guard lock(made.mutex);
        const auto found = made.transforms.constFind(key);
        if (found != made.transforms.constEnd())
            return *found;
    }
    Profile source{
        pictureProfile.isEmpty() ? standardProfile(input) : openProfile(pictureProfile, colourSpaceOf(input))};
    Profile target{displayProfile.isEmpty() ? cmsCreate_sRGBProfile() : openProfile(displayProfile, cmsSigRgbData)};
    if (!target.handle && !displayProfile.isEmpty())
        target.handle = cmsCreate_sRGBProfile(); // a damaged display profile: sRGB, as if none were published
    std::shared_ptr<const ColourTransform> transform;
    if (source.handle && target.handle) {
        // No one-pixel cache: the workers share the transform.
        cmsHTRANSFORM created = cmsCreateTransform(
            source.handle, lcmsType(input), target.handle, outputType(input), INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        if (created)
            transform.reset(new ColourTransform(created, input));
    }
    if (!transform && !pictureProfile.isEmpty())
        transform = between({}, input, displayProfile); // a profile passed over: the picture as untagged
    const std::lock_guard lock(made.mutex);
    if (made.transforms.size() >= mostCached)
        made.transforms.clear();
    made.transforms.insert(key, transform); // a failure too, so a damaged profile is read once
    return transform;
}

void ColourTransform::convert(const uchar *in, uchar *out, qsizetype count) const
{
    constexpr qsizetype chunk = 1 << 20; // Little CMS counts pixels in 32 bits
    const cmsUInt32Number type = lcmsType(layout);
    const qsizetype inBytes = T_BYTES(type) * (T_CHANNELS(type) + T_EXTRA(type));
    for (qsizetype done = 0; done < count; done += chunk) {
        const qsizetype now = std::min(chunk, count - done);
        cmsDoTransform(static_cast<cmsHTRANSFORM>(handle), in + done * inBytes, out + done * 3, cmsUInt32Number(now));
    }
}

void ColourTransform::convertImage(QImage &image) const
{
    if (image.format() != QImage::Format_RGB888)
        return;
    if (layout == PixelLayout::Grey) {
        // A grey picture decoded as RGB holds one value three times: one table of the 256 greys converts it.
        uchar greys[256];
        for (int i = 0; i < 256; ++i)
            greys[i] = uchar(i);
        uchar table[256 * 3];
        convert(greys, table, 256);
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, row += 3)
                std::memcpy(row, table + size_t(row[1]) * 3, 3);
        }
        return;
    }
    if (layout != PixelLayout::Rgb)
        return;
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        convert(row, row, image.width());
    }
}

QByteArray calibratedRgbProfile(
    const std::array<std::array<double, 3>, 3> &primaries, const std::array<double, 3> &gammas)
{
    cmsCIExyYTRIPLE chromaticities;
    cmsCIExyY *const primary[3] = {&chromaticities.Red, &chromaticities.Green, &chromaticities.Blue};
    cmsCIEXYZ white = {0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        const cmsCIEXYZ xyz = {primaries[i][0], primaries[i][1], primaries[i][2]};
        if (!(xyz.X >= 0 && xyz.Y > 0 && xyz.Z >= 0 && xyz.X + xyz.Y + xyz.Z < 8)) // NaN fails too
            return {};
        cmsXYZ2xyY(primary[i], &xyz);
        white.X += xyz.X;
        white.Y += xyz.Y;
        white.Z += xyz.Z;
    }
    cmsCIExyY whitePoint;
    cmsXYZ2xyY(&whitePoint, &white);
    cmsToneCurve *curves[3] = {};
    bool curvesMade = true;
    for (size_t i = 0; i < 3; ++i) {
        if (gammas[i] >= 0.1 && gammas[i] <= 10)
            curves[i] = cmsBuildGamma(nullptr, gammas[i]);
        curvesMade = curvesMade && curves[i];
    }
    // Little CMS refuses primaries whose matrix cannot be inverted.
    cmsHPROFILE profile = curvesMade ? cmsCreateRGBProfile(&whitePoint, &chromaticities, curves) : nullptr;
    for (cmsToneCurve *curve : curves) {
        if (curve)
            cmsFreeToneCurve(curve);
    }
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

PixelLayout ColourTransform::input() const
{
    return layout;
}

} // namespace pictures
