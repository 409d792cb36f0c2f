// Writes the colour profiles the fidelity benchmark tags its pictures with, made by Little CMS: Adobe RGB (1998),
// Display P3 and ProPhoto RGB from their published primaries, white points and curves, a gamma-1.8 grey and a CMYK
// press of our own; and the pictures ImageMagick cannot write: a calibrated BMP and CMYK JPEGs with and without
// Adobe's inversion.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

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

cmsHPROFILE grey(double gamma)
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return profile;
}

// The press: each ink takes away its share of one of sRGB's primaries (seen under D50) and black darkens all
// three; ink spreads, so the light left follows a gamma of 2.2. Paper is D50's white.
constexpr double press[3][3] = {{0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}};
constexpr double spread = 2.2;

int inkToLight(const cmsUInt16Number in[], cmsUInt16Number out[], void *)
{
    const double black = 1 - in[3] / 65535.0;
    double light[3];
    for (int i = 0; i < 3; ++i)
        light[i] = std::pow((1 - in[i] / 65535.0) * black, spread);
    cmsCIEXYZ xyz = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        xyz.X += press[0][i] * light[i];
        xyz.Y += press[1][i] * light[i];
        xyz.Z += press[2][i] * light[i];
    }
    cmsFloat2XYZEncoded(out, &xyz);
    return 1;
}

// The inverse: the press's light of a colour, half its grey taken by black.
int lightToInk(const cmsUInt16Number in[], cmsUInt16Number out[], void *)
{
    cmsCIEXYZ xyz;
    cmsXYZEncoded2Float(&xyz, in);
    static const auto inverse = [] {
        const auto &m = press;
        const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        std::array<std::array<double, 3>, 3> result{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) // the cofactor of the transposed element
                result[size_t(r)][size_t(c)] = (m[(c + 1) % 3][(r + 1) % 3] * m[(c + 2) % 3][(r + 2) % 3]
                                                   - m[(c + 1) % 3][(r + 2) % 3] * m[(c + 2) % 3][(r + 1) % 3])
                    / determinant;
        return result;
    }();
    const double xyzValues[3] = {xyz.X, xyz.Y, xyz.Z};
    double coverage[3];
    for (int i = 0; i < 3; ++i) {
        double light = 0;
        for (int c = 0; c < 3; ++c)
            light += inverse[size_t(i)][size_t(c)] * xyzValues[c];
        coverage[i] = std::pow(std::clamp(light, 0.0, 1.0), 1 / spread);
    }
    const double black = 0.5 * (1 - std::max({coverage[0], coverage[1], coverage[2]}));
    for (int i = 0; i < 3; ++i)
        out[i] = cmsUInt16Number(std::lround(65535 * std::clamp(1 - coverage[i] / (1 - black), 0.0, 1.0)));
    out[3] = cmsUInt16Number(std::lround(65535 * black));
    return 1;
}

// A table from one side to the other, between identity curves (the form both ICC table tags take).
cmsPipeline *table(int inputs, int outputs, int points, cmsSAMPLER16 sampler)
{
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
    cmsStage *grid = cmsStageAllocCLut16bit(
        nullptr, cmsUInt32Number(points), cmsUInt32Number(inputs), cmsUInt32Number(outputs), nullptr);
    cmsStageSampleCLut16bit(grid, sampler, nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(inputs), nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, grid);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, cmsUInt32Number(outputs), nullptr));
    return pipeline;
}

cmsHPROFILE cmyk()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsMLU *name = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(name, "en", "US", "Zel bench press");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, name);
    cmsMLUfree(name);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline *toLight = table(4, 3, 9, inkToLight);
    cmsPipeline *toInk = table(3, 4, 33, lightToInk);
    for (const auto tag : {cmsSigAToB0Tag, cmsSigAToB1Tag})
        cmsWriteTag(profile, tag, toLight);
    for (const auto tag : {cmsSigBToA0Tag, cmsSigBToA1Tag})
        cmsWriteTag(profile, tag, toInk);
    cmsPipelineFree(toLight);
    cmsPipelineFree(toInk);
    return profile;
}

std::vector<unsigned char> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putLe(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i) & 0xFF));
}

// A 24-bit bottom-up BMP with a V4 header whose calibrated colour space is Adobe RGB's: its primaries as XYZ under
// D65 (2.30 fixed point) and its gamma (16.16), from raw rows of red, green, blue.
bool calibratedBmp(const std::string &raw, int width, int height, const std::string &path)
{
    const std::vector<unsigned char> pixels = readAll(raw);
    if (pixels.size() != size_t(width) * size_t(height) * 3)
        return false;
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) / 4 * 4;
    std::string out = "BM";
    putLe(out, 14 + 108 + stride * std::uint32_t(height), 4);
    putLe(out, 0, 4);
    putLe(out, 14 + 108, 4);
    for (const std::uint32_t field : {108u, std::uint32_t(width), std::uint32_t(height)})
        putLe(out, field, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    for (const std::uint32_t field : {0u, stride * std::uint32_t(height), 2835u, 2835u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        putLe(out, field, 4); // compression to the masks; the colour space type 0 is calibrated
    const double primaries[9] = {0.5767, 0.2974, 0.0270, 0.1856, 0.6273, 0.0707, 0.1882, 0.0753, 0.9911};
    for (const double value : primaries)
        putLe(out, std::uint32_t(std::lround(value * (1 << 30))), 4);
    for (int i = 0; i < 3; ++i)
        putLe(out, std::uint32_t(std::lround(563.0 / 256 * 65536)), 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char *p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            out.append({char(p[2]), char(p[1]), char(p[0])});
        }
        out.append(stride - std::uint32_t(width) * 3, '\0');
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), std::streamsize(out.size()));
    return bool(file);
}

// A CMYK JPEG of raw C, M, Y, K rows with the profile embedded: as they are and without Adobe's marker, or inverted
// (255 no ink) with it, as Adobe's encoders write them.
bool cmykJpeg(const std::vector<unsigned char> &pixels,
    int width,
    int height,
    const std::vector<unsigned char> &profile,
    bool inverted,
    const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 98, TRUE);
    info.write_Adobe_marker = inverted ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    jpeg_write_icc_profile(&info, profile.data(), unsigned(profile.size()));
    std::vector<unsigned char> row(size_t(width) * 4);
    while (info.next_scanline < info.image_height) {
        const unsigned char *stored = &pixels[size_t(info.next_scanline) * row.size()];
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = inverted ? 255 - stored[i] : stored[i];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

bool profiles(const std::string &folder)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1};
    const cmsCIExyY d50 = {0.3457, 0.3585, 1};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return save(rgb(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, cmsBuildGamma(nullptr, 563.0 / 256)),
               folder + "/adobe-rgb.icc")
        && save(rgb(d65,
                    {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                    cmsBuildParametricToneCurve(nullptr, 4, srgbCurve)),
            folder + "/display-p3.icc")
        && save(rgb(d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, cmsBuildGamma(nullptr, 1.8)),
            folder + "/prophoto.icc")
        && save(grey(1.8), folder + "/grey-18.icc") && save(cmyk(), folder + "/press-cmyk.icc");
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1)
        return profiles(args[0]) ? 0 : 2;
    if (args.size() == 5 && args[0] == "calibrated-bmp")
        return calibratedBmp(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4]) ? 0 : 2;
    if (args.size() == 7 && args[0] == "cmyk-jpegs") {
        const int width = std::stoi(args[2]);
        const int height = std::stoi(args[3]);
        const std::vector<unsigned char> pixels = readAll(args[1]);
        const std::vector<unsigned char> profile = readAll(args[4]);
        if (pixels.size() != size_t(width) * size_t(height) * 4 || profile.empty())
            return 2;
        return cmykJpeg(pixels, width, height, profile, false, args[5])
                && cmykJpeg(pixels, width, height, profile, true, args[6])
            ? 0
            : 2;
    }
    std::fprintf(stderr,
        "usage: %s FOLDER\n"
        "       %s calibrated-bmp RAW-RGB WIDTH HEIGHT OUT.bmp\n"
        "       %s cmyk-jpegs RAW-CMYK WIDTH HEIGHT PROFILE PLAIN.jpg INVERTED.jpg\n",
        argv[0],
        argv[0],
        argv[0]);
    return 1;
}
