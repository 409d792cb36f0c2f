// Colour management: pictures that carry a profile are converted to sRGB, untagged ones are left as they are, and a
// damaged profile is ignored.
#include "pictureFiles.h"
#include "show/pictures/RowShrinker.h"
#include "show/pictures/colourTransform.h"
#include "show/pictures/pictureDecode.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using pictures::ColourTransform;
using pictures::PixelLayout;

namespace
{

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile of these primaries, with one gamma for the three channels.
QByteArray rgbProfile(double gamma, cmsCIExyYTRIPLE primaries, cmsCIExyY white)
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

QByteArray adobeRgb()
{
    return rgbProfile(563.0 / 256, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, {0.3127, 0.3290, 1});
}

QByteArray proPhoto()
{
    return rgbProfile(1.8, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, {0.3457, 0.3585, 1});
}

// A ProPhoto profile with a copyright long enough that the profile needs two JPEG chunks.
QByteArray largeProPhoto()
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};
    const cmsCIExyY white = {0.3457, 0.3585, 1};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsMLU *text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", QByteArray(100000, 'c').constData());
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    return saved(profile);
}

QByteArray greyProfile(double gamma)
{
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    const QByteArray bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A CMYK press of our own: each ink takes away one of sRGB's primaries (seen under D50), black all three.
QByteArray cmykProfile()
{
    const auto sampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void *) -> int {
        constexpr double primaries[3][3] = {
            {0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}};
        const double black = 1 - in[3] / 65535.0;
        double xyz[3] = {};
        for (int channel = 0; channel < 3; ++channel) {
            const double light = (1 - in[channel] / 65535.0) * black;
            for (int row = 0; row < 3; ++row)
                xyz[row] += primaries[row][channel] * light;
        }
        const cmsCIEXYZ value = {xyz[0], xyz[1], xyz[2]};
        cmsFloat2XYZEncoded(out, &value);
        return 1;
    };
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline *table = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage *grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, sampler, nullptr, 0);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, table);
    cmsPipelineFree(table);
    return saved(profile);
}

// The sRGB colour Little CMS makes of one CMYK pixel through a profile, its bytes of the given Little CMS type.
QRgb cmykShown(const QByteArray &profile, const QByteArray &inks, cmsUInt32Number type)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE target = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, type, target, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    uchar out[3] = {};
    cmsDoTransform(transform, inks.constData(), out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
    return qRgb(out[0], out[1], out[2]);
}

// A JPEG of 128 x 96 pixels alike, each of these bytes (one to four components).
bool writeFlatJpeg(const QString &path, const QByteArray &pixel, bool adobeMarker, const QByteArray &profile)
{
    JpegRecipe recipe;
    recipe.size = {128, 96};
    recipe.components = int(pixel.size());
    recipe.adobeMarker = adobeMarker;
    recipe.iccProfile = profile;
    return writeJpeg(path, recipe, [&](int, uchar *row) {
        for (int x = 0; x < recipe.size.width(); ++x)
            std::memcpy(row + x * pixel.size(), pixel.constData(), size_t(pixel.size()));
    });
}

// sRGB's encoding of a linear light, 0 to 1, in eight bits: the value a correct conversion must give.
int srgbByte(double light)
{
    const double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return int(std::lround(encoded * 255));
}

// The colours of the BMP pictures below, one a column pair: saturated, pastel, dark and grey.
const std::array<QRgb, 8> patches = {qRgb(200, 60, 40),
    qRgb(40, 160, 80),
    qRgb(48, 80, 200),
    qRgb(128, 128, 128),
    qRgb(250, 250, 250),
    qRgb(12, 10, 8),
    qRgb(224, 208, 64),
    qRgb(96, 48, 32)};

using Primaries = std::array<std::array<double, 3>, 3>; // red, green, blue as CIE XYZ
using Gammas = std::array<double, 3>;

// Adobe RGB's primaries as CIE XYZ under its D65 white (their sum), as a calibrated BMP header gives them.
constexpr Primaries adobeRgbPrimaries = {
    {{0.5767, 0.2974, 0.0270}, {0.1856, 0.6273, 0.0707}, {0.1882, 0.0753, 0.9911}}};

// What the colour fields of a BMP's V4 or V5 header say; the profile's bytes are stored after the rows.
struct TaggedBmp {
    int headerSize = 124;
    QByteArray type = "BGRs"; ///< as stored: "sRGB" read as a little-endian number
    Primaries primaries = {};
    Gammas gammas = {};
    QByteArray profile = {};
    qint64 offsetShift = 0; ///< added to the profile's true offset from the header
    qint64 sizeShift = 0; ///< added to its true size
};

// A 24-bit BMP of 16 x 2 pixels, bottom up, two columns of each patch; its colour fields only in a V4 or V5 header.
QByteArray taggedBmp(const TaggedBmp &t)
{
    QByteArray rows;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb c = patches[size_t(x / 2)];
            rows.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
    }
    const int dataOffset = 14 + t.headerSize;
    QByteArray out("BM");
    putLe(out, quint32(dataOffset + rows.size() + t.profile.size()), 4);
    putLe(out, 0, 4);
    putLe(out, quint32(dataOffset), 4);
    putLe(out, quint32(t.headerSize), 4);
    for (const quint32 field : {16, 2})
        putLe(out, field, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    for (const quint32 field : {0, int(rows.size()), 2835, 2835, 0, 0})
        putLe(out, field, 4);
    if (t.headerSize < 108)
        return out + rows;
    for (int mask = 0; mask < 4; ++mask)
        putLe(out, 0, 4);
    out.append(t.type);
    for (const auto &primary : t.primaries) {
        for (const double value : primary)
            putLe(out, quint32(qint32(std::lround(value * (1 << 30)))), 4);
    }
    for (const double gamma : t.gammas)
        putLe(out, quint32(std::lround(gamma * 65536)), 4);
    if (t.headerSize == 124) {
        putLe(out, 4, 4); // pictures: perceptual
        putLe(out, quint32(t.headerSize + rows.size() + t.offsetShift), 4);
        putLe(out, quint32(t.profile.size() + t.sizeShift), 4);
        putLe(out, 0, 4);
    }
    return out + rows + t.profile;
}

// A patch as Little CMS converts it from one profile to another (empty: sRGB).
QRgb converted(QRgb colour, const QByteArray &from, const QByteArray &to)
{
    const auto open = [](const QByteArray &bytes) {
        return bytes.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(bytes.constData(), bytes.size());
    };
    cmsHPROFILE source = open(from);
    cmsHPROFILE target = open(to);
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const uchar in[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    uchar out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
    return qRgb(out[0], out[1], out[2]);
}

} // namespace

class tst_colourTransform : public QObject
{
    Q_OBJECT

private slots:
    void greysFollowTheProfilesCurve_data();
    void greysFollowTheProfilesCurve();
    void untaggedAndUnusableProfilesConvertNothing_data();
    void untaggedAndUnusableProfilesConvertNothing();
    void imageConvertedInPlace();
    void jpegShownInItsProfilesColours_data();
    void jpegShownInItsProfilesColours();
    void onePairOneTransform();
    void unusableProfileOnAProfiledDisplay_data();
    void unusableProfileOnAProfiledDisplay();
    void bmpShownInItsHeadersColours_data();
    void bmpShownInItsHeadersColours();
    void calibratedProfiles_data();
    void calibratedProfiles();

private:
    QTemporaryDir scratch;
};

// On the neutral axis every correct conversion agrees: the grey's light by the profile's own curve, encoded as sRGB.
void tst_colourTransform::greysFollowTheProfilesCurve_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("layout");
    QTest::addColumn<double>("gamma");

    QTest::newRow("Adobe RGB") << adobeRgb() << int(PixelLayout::Bgr) << 563.0 / 256;
    QTest::newRow("ProPhoto, red first") << proPhoto() << int(PixelLayout::Rgb) << 1.8;
    QTest::newRow("ProPhoto, a long copyright") << largeProPhoto() << int(PixelLayout::Rgb) << 1.8;
    QTest::newRow("grey, gamma 1.8") << greyProfile(1.8) << int(PixelLayout::Grey) << 1.8;
    QTest::newRow("grey, gamma 1") << greyProfile(1.0) << int(PixelLayout::Grey) << 1.0;
}

void tst_colourTransform::greysFollowTheProfilesCurve()
{
    QFETCH(QByteArray, profile);
    QFETCH(int, layout);
    QFETCH(double, gamma);
    const auto transform = ColourTransform::between(profile, PixelLayout(layout));
    QVERIFY(transform);
    const int channels = layout == int(PixelLayout::Grey) ? 1 : 3;
    for (const int value : {0, 32, 64, 128, 200, 255}) {
        const QByteArray in(channels, char(value));
        uchar out[4] = {0, 0, 0, 77}; // the byte after the pixel must stay
        transform->convert(reinterpret_cast<const uchar *>(in.constData()), out, 1);
        const int expected = srgbByte(std::pow(value / 255.0, gamma));
        for (int channel = 0; channel < 3; ++channel)
            QVERIFY2(std::abs(out[channel] - expected) <= 1,
                qPrintable(QStringLiteral("%1 gave %2, not %3").arg(value).arg(out[channel]).arg(expected)));
        QCOMPARE(out[3], uchar(77));
    }
}

void tst_colourTransform::untaggedAndUnusableProfilesConvertNothing_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("layout");

    QTest::newRow("untagged RGB") << QByteArray() << int(PixelLayout::Rgb);
    QTest::newRow("untagged grey") << QByteArray() << int(PixelLayout::Grey);
    QTest::newRow("untagged CMYK") << QByteArray() << int(PixelLayout::InvertedCmyk);
    QTest::newRow("junk") << QByteArray(3000, 'x') << int(PixelLayout::Bgr);
    QTest::newRow("cut short") << adobeRgb().left(200) << int(PixelLayout::Bgr);
    QTest::newRow("grey profile for RGB pixels") << greyProfile(2.2) << int(PixelLayout::Bgr);
    QTest::newRow("RGB profile for CMYK pixels") << adobeRgb() << int(PixelLayout::Cmyk);
    QTest::newRow("too large") << adobeRgb() + QByteArray(pictures::largestProfile, '\0') << int(PixelLayout::Bgr);
}

void tst_colourTransform::untaggedAndUnusableProfilesConvertNothing()
{
    QFETCH(QByteArray, profile);
    QFETCH(int, layout);
    QVERIFY(!ColourTransform::between(profile, PixelLayout(layout)));
}

void tst_colourTransform::imageConvertedInPlace()
{
    QImage image(3, 2, pictures::shownFormat);
    image.fill(qRgb(128, 128, 128));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    const QImage shared = image; // a copy that must not change
    ColourTransform::between(adobeRgb(), PixelLayout::Rgb)->convertImage(image);
    QCOMPARE(shared.pixel(1, 1), qRgb(128, 128, 128));
    const int grey = srgbByte(std::pow(128 / 255.0, 563.0 / 256));
    QVERIFY(std::abs(qRed(image.pixel(1, 1)) - grey) <= 1);
    // Adobe RGB's red primary is sRGB's: its pure red stays pure red.
    QVERIFY(qRed(image.pixel(0, 0)) >= 254 && qGreen(image.pixel(0, 0)) <= 1 && qBlue(image.pixel(0, 0)) <= 1);
    QCOMPARE(image.format(), pictures::shownFormat);
}

void tst_colourTransform::onePairOneTransform()
{
    const QByteArray profile = proPhoto();
    QCOMPARE(ColourTransform::between(profile, PixelLayout::Bgr), ColourTransform::between(profile, PixelLayout::Bgr));
    QVERIFY(ColourTransform::between(profile, PixelLayout::Bgr) != ColourTransform::between(profile, PixelLayout::Rgb));
}

// A flat JPEG (grey, colour or CMYK) with or without a profile, decoded as the show decodes it: the colour the
// profile means, in sRGB.
void tst_colourTransform::jpegShownInItsProfilesColours_data()
{
    QTest::addColumn<QByteArray>("pixel"); // its bytes as stored: grey; red, green, blue; or C, M, Y, K
    QTest::addColumn<bool>("adobeMarker");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QColor>("shown"); // invalid: exactly as the untagged picture

    const int g = srgbByte(std::pow(128 / 255.0, 1.8));
    const QByteArray grey(1, char(128));
    const QByteArray colour(3, char(128));
    const QByteArray inks("\x28\x64\xA0\x1E", 4); // every channel a different share, so none can stand for another
    const QByteArray press = cmykProfile();
    QTest::newRow("untagged colour") << colour << true << QByteArray() << QColor();
    QTest::newRow("untagged grey") << grey << true << QByteArray() << QColor();
    QTest::newRow("ProPhoto") << colour << true << proPhoto() << QColor(g, g, g);
    QTest::newRow("ProPhoto in two chunks") << colour << true << largeProPhoto() << QColor(g, g, g);
    QTest::newRow("grey, gamma 1.8") << grey << true << greyProfile(1.8) << QColor(g, g, g);
    QTest::newRow("junk profile") << colour << true << QByteArray(500, 'j') << QColor();
    QTest::newRow("grey profile on colour") << colour << true << greyProfile(1.8) << QColor();
    QTest::newRow("CMYK, inverted as Adobe writes it")
        << inks << true << press << QColor(cmykShown(press, inks, TYPE_CMYK_8_REV));
    QTest::newRow("CMYK, plain") << inks << false << press << QColor(cmykShown(press, inks, TYPE_CMYK_8));
    QTest::newRow("CMYK, an RGB profile") << inks << true << adobeRgb() << QColor();
}

void tst_colourTransform::jpegShownInItsProfilesColours()
{
    QFETCH(QByteArray, pixel);
    QFETCH(bool, adobeMarker);
    QFETCH(QByteArray, profile);
    QFETCH(QColor, shown);
    QVERIFY(writeFlatJpeg(scratch.filePath(QStringLiteral("plain.jpg")), pixel, adobeMarker, {}));
    QVERIFY(writeFlatJpeg(scratch.filePath(QStringLiteral("tagged.jpg")), pixel, adobeMarker, profile));
    const auto decode = [&](const QString &name) {
        return pictures::decodePicture(QFile::encodeName(scratch.filePath(name)), [](QSize) {
            return QSize(64, 48);
        });
    };
    const pictures::DecodedPicture plain = decode(QStringLiteral("plain.jpg"));
    const pictures::DecodedPicture tagged = decode(QStringLiteral("tagged.jpg"));
    QVERIFY(plain.ok() && tagged.ok());
    if (!shown.isValid()) {
        QCOMPARE(tagged.image, plain.image);
        return;
    }
    const QRgb pixelShown = tagged.image.pixel(30, 20);
    QVERIFY2(std::abs(qRed(pixelShown) - shown.red()) <= 2 && std::abs(qGreen(pixelShown) - shown.green()) <= 2
            && std::abs(qBlue(pixelShown) - shown.blue()) <= 2,
        qPrintable(QStringLiteral("shown as %1, not %2").arg(pixelShown & 0xFFFFFF, 6, 16).arg(shown.name())));
}

// A JPEG whose profile cannot be used is sRGB, as an untagged one is: a display with a profile of its own still gets
// it converted.
void tst_colourTransform::unusableProfileOnAProfiledDisplay_data()
{
    QTest::addColumn<QByteArray>("pixel");
    QTest::addColumn<QByteArray>("profile");

    QTest::newRow("colour, junk") << QByteArray("\x30\x80\xC0", 3) << QByteArray(500, 'j');
    QTest::newRow("colour, a grey profile") << QByteArray("\x30\x80\xC0", 3) << greyProfile(1.8);
    QTest::newRow("grey, junk") << QByteArray(1, '\x50') << QByteArray(500, 'j');
    QTest::newRow("grey, an RGB profile") << QByteArray(1, '\x50') << proPhoto();
}

void tst_colourTransform::unusableProfileOnAProfiledDisplay()
{
    QFETCH(QByteArray, pixel);
    QFETCH(QByteArray, profile);
    QVERIFY(writeFlatJpeg(scratch.filePath(QStringLiteral("plain.jpg")), pixel, true, {}));
    QVERIFY(writeFlatJpeg(scratch.filePath(QStringLiteral("tagged.jpg")), pixel, true, profile));
    const auto decode = [&](const char *name, const QByteArray &display) {
        return pictures::decodePictureForDisplay(
            QFile::encodeName(scratch.filePath(QLatin1String(name))),
            [](QSize) {
                return QSize(64, 48);
            },
            display)
            .image;
    };
    const QImage shown = decode("tagged.jpg", adobeRgb());
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, decode("plain.jpg", adobeRgb()));
    QVERIFY(shown != decode("plain.jpg", {})); // the display's own colours
}

// A BMP's header gives its colours: an embedded profile, calibrated primaries, or sRGB; whatever cannot be trusted
// (a linked file, a profile outside the file or damaged) leaves the picture sRGB.
void tst_colourTransform::bmpShownInItsHeadersColours_data()
{
    QTest::addColumn<QByteArray>("bmp");
    QTest::addColumn<QByteArray>("display"); // empty: sRGB
    QTest::addColumn<QByteArray>("meant"); // the colours the pixels should be taken as; empty: sRGB

    const QByteArray adobe = adobeRgb();
    const TaggedBmp embedded{124, "DEBM", {}, {}, adobe};
    const TaggedBmp calibrated{108, QByteArray(4, '\0'), adobeRgbPrimaries, {563.0 / 256, 563.0 / 256, 563.0 / 256}};
    QTest::newRow("none: a 40-byte header") << taggedBmp({40}) << QByteArray() << QByteArray();
    QTest::newRow("V5 embedded Adobe RGB") << taggedBmp(embedded) << QByteArray() << adobe;
    QTest::newRow("V5 embedded Adobe RGB, Adobe RGB display") << taggedBmp(embedded) << adobe << adobe;
    QTest::newRow("V4 calibrated as Adobe RGB") << taggedBmp(calibrated) << QByteArray() << adobe;
    TaggedBmp v5Calibrated = calibrated;
    v5Calibrated.headerSize = 124;
    QTest::newRow("V5 calibrated as Adobe RGB") << taggedBmp(v5Calibrated) << QByteArray() << adobe;
    QTest::newRow("V5 sRGB") << taggedBmp({}) << QByteArray() << QByteArray();
    QTest::newRow("V5 sRGB, Adobe RGB display") << taggedBmp({}) << adobe << QByteArray();
    QTest::newRow("V5 Windows colours") << taggedBmp({124, " niW"}) << QByteArray() << QByteArray();

    // A linked profile names a file: here a real Adobe RGB profile, which must never be opened.
    const QString linked = scratch.filePath(QStringLiteral("adobe.icc"));
    QVERIFY(writeBytes(linked, adobe));
    QTest::newRow("V5 linked") << taggedBmp({124, "KNIL", {}, {}, QFile::encodeName(linked) + '\0'}) << QByteArray()
                               << QByteArray();

    const auto damaged = [&](const char *name, TaggedBmp bmp, const QByteArray &display) {
        QTest::newRow(name) << taggedBmp(bmp) << display << QByteArray();
    };
    damaged("embedded, offset past the end", {124, "DEBM", {}, {}, adobe, 1}, {});
    damaged("embedded, offset far past the end", {124, "DEBM", {}, {}, adobe, 0x7FFFFFFF}, {});
    damaged("embedded, size past the end", {124, "DEBM", {}, {}, adobe, 0, 1}, {});
    damaged("embedded, size beyond any profile", {124, "DEBM", {}, {}, adobe, 0, 0xFFFFFFFF - adobe.size()}, {});
    damaged("embedded, size zero", {124, "DEBM", {}, {}, adobe, 0, -adobe.size()}, {});
    damaged("embedded, offset one byte early", {124, "DEBM", {}, {}, adobe, -1}, {});
    damaged("embedded junk", {124, "DEBM", {}, {}, QByteArray(600, 'j')}, {});
    damaged("embedded junk, Adobe RGB display", {124, "DEBM", {}, {}, QByteArray(600, 'j')}, adobe);
    damaged("embedded grey profile", {124, "DEBM", {}, {}, greyProfile(2.2)}, {});
    damaged("embedded in a V4 header, which has no room for it", {108, "DEBM", {}, {}, adobe}, {});
    damaged("calibrated, no primaries", {108, QByteArray(4, '\0'), {}, calibrated.gammas}, {});
    damaged("calibrated, gamma zero", {108, QByteArray(4, '\0'), adobeRgbPrimaries, {}}, {});
    damaged("calibrated, one primary thrice",
        {108,
            QByteArray(4, '\0'),
            {adobeRgbPrimaries[0], adobeRgbPrimaries[0], adobeRgbPrimaries[0]},
            calibrated.gammas},
        {});
}

void tst_colourTransform::bmpShownInItsHeadersColours()
{
    QFETCH(QByteArray, bmp);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, meant);
    const QString path = scratch.filePath(QStringLiteral("tagged.bmp"));
    QVERIFY(writeBytes(path, bmp));
    const pictures::DecodedPicture picture = pictures::decodePictureForDisplay(
        QFile::encodeName(path),
        [](QSize natural) {
            return natural;
        },
        display);
    QVERIFY(picture.ok());
    for (int x = 0; x < 16; ++x) {
        const QRgb expected = converted(patches[size_t(x / 2)], meant, display);
        const QRgb shown = picture.image.pixel(x, x % 2);
        if (meant == display) // nothing to convert: every byte as stored
            QCOMPARE(shown, patches[size_t(x / 2)] | 0xFF000000);
        QVERIFY2(std::abs(qRed(shown) - qRed(expected)) <= 2 && std::abs(qGreen(shown) - qGreen(expected)) <= 2
                && std::abs(qBlue(shown) - qBlue(expected)) <= 2,
            qPrintable(QStringLiteral("column %1 shown as %2, not %3")
                           .arg(x)
                           .arg(shown, 6, 16)
                           .arg(expected & 0xFFFFFF, 6, 16)));
    }
}

// Calibrated primaries make a profile only when they span a colour space and the gammas are sane.
void tst_colourTransform::calibratedProfiles_data()
{
    QTest::addColumn<Primaries>("primaries");
    QTest::addColumn<Gammas>("gammas");
    QTest::addColumn<bool>("made");

    const Gammas gamma18 = {1.8, 1.8, 1.8};
    QTest::newRow("Adobe RGB") << adobeRgbPrimaries << gamma18 << true;
    QTest::newRow("a gamma per channel") << adobeRgbPrimaries << Gammas{1.0, 2.2, 3.0} << true;
    QTest::newRow("all zero") << Primaries{} << gamma18 << false;
    QTest::newRow("a negative primary") << Primaries{{{-0.5, 0.3, 0.02}, adobeRgbPrimaries[1], adobeRgbPrimaries[2]}}
                                        << gamma18 << false;
    QTest::newRow("two primaries alike") << Primaries{{adobeRgbPrimaries[0],
        adobeRgbPrimaries[0],
        adobeRgbPrimaries[2]}} << gamma18 << false;
    QTest::newRow("not a number") << Primaries{{{std::nan(""), 0.3, 0.02}, adobeRgbPrimaries[1], adobeRgbPrimaries[2]}}
                                  << gamma18 << false;
    QTest::newRow("gamma zero") << adobeRgbPrimaries << Gammas{1.8, 0, 1.8} << false;
    QTest::newRow("gamma huge") << adobeRgbPrimaries << Gammas{1.8, 1.8, 30000} << false;
}

void tst_colourTransform::calibratedProfiles()
{
    QFETCH(Primaries, primaries);
    QFETCH(Gammas, gammas);
    QFETCH(bool, made);
    const QByteArray profile = pictures::calibratedRgbProfile(primaries, gammas);
    QCOMPARE(!profile.isEmpty(), made);
    if (made) // a profile the transforms take
        QVERIFY(ColourTransform::between(profile, PixelLayout::Rgb));
}

QTEST_GUILESS_MAIN(tst_colourTransform)
#include "tst_colourTransform.moc"
