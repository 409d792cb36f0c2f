// Writes the colour profiles the fidelity benchmark tags its pictures with, made by Little CMS from their published
// primaries, white points and curves: Adobe RGB (1998), Display P3 and ProPhoto RGB.
#include <lcms2.h>

#include <cstdio>
#include <string>

namespace
{

bool save(cmsHPROFILE profile, const std::string &path)
{
    const bool saved = profile && cmsSaveProfileToFile(profile, path.c_str());
    if (profile)
        cmsCloseProfile(profile);
    return saved;
}

cmsHPROFILE rgb(const cmsCIExyY &white, const cmsCIExyYTRIPLE &primaries, cmsToneCurve *curve)
{
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    const cmsCIExyY d65 = {0.3127, 0.3290, 1};
    const cmsCIExyY d50 = {0.3457, 0.3585, 1};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    const bool written =
        save(rgb(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 563.0 / 256)),
            folder + "/adobe-rgb.icc")
        && save(rgb(d65,
                    {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                    cmsBuildParametricToneCurve(nullptr, 4, srgbCurve)),
            folder + "/display-p3.icc")
        && save(rgb(d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, cmsBuildGamma(nullptr, 1.8)),
            folder + "/prophoto.icc");
    return written ? 0 : 2;
}
