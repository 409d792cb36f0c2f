// Colour management: pictures that carry a profile are converted to sRGB, untagged ones are left as they are, and a
// damaged profile is ignored.
#include "pictureFiles.h"
#include "show/pictures/colourTransform.h"
#include "show/pictures/pictureDecode.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <lcms2.h>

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

// sRGB's encoding of a linear light, 0 to 1, in eight bits: the value a correct conversion must give.
int srgbByte(double light)
{
    const double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return int(std::lround(encoded * 255));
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
};

// On the neutral axis every correct conversion agrees: the grey's light by the profile's own curve, encoded as sRGB.
void tst_colourTransform::greysFollowTheProfilesCurve_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("layout");
    QTest::addColumn<double>("gamma");

    QTest::newRow("Adobe RGB") << adobeRgb() << int(PixelLayout::Bgr) << 563.0 / 256;
    QTest::newRow("ProPhoto, four bytes a pixel") << proPhoto() << int(PixelLayout::Bgrx) << 1.8;
    QTest::newRow("ProPhoto, a long copyright") << largeProPhoto() << int(PixelLayout::Bgrx) << 1.8;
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
    const int channels = layout == int(PixelLayout::Grey) ? 1 : layout == int(PixelLayout::Bgr) ? 3 : 4;
    for (const int value : {0, 32, 64, 128, 200, 255}) {
        QByteArray in(channels, char(value));
        if (channels == 4)
            in[3] = char(255);
        uchar out[4] = {};
        transform->convert(reinterpret_cast<const uchar *>(in.constData()), out, 1);
        const int expected = srgbByte(std::pow(value / 255.0, gamma));
        for (int channel = 0; channel < 3; ++channel)
            QVERIFY2(std::abs(out[channel] - expected) <= 1,
                qPrintable(QStringLiteral("%1 gave %2, not %3").arg(value).arg(out[channel]).arg(expected)));
        QCOMPARE(out[3], uchar(255));
    }
}

void tst_colourTransform::untaggedAndUnusableProfilesConvertNothing_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("layout");

    QTest::newRow("untagged RGB") << QByteArray() << int(PixelLayout::Bgrx);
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
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    const QImage shared = image; // a copy that must not change
    ColourTransform::between(adobeRgb(), PixelLayout::Bgrx)->convertImage(image);
    QCOMPARE(shared.pixel(1, 1), qRgb(128, 128, 128));
    const int grey = srgbByte(std::pow(128 / 255.0, 563.0 / 256));
    QVERIFY(std::abs(qRed(image.pixel(1, 1)) - grey) <= 1);
    // Adobe RGB's red primary is sRGB's: its pure red stays pure red.
    QVERIFY(qRed(image.pixel(0, 0)) >= 254 && qGreen(image.pixel(0, 0)) <= 1 && qBlue(image.pixel(0, 0)) <= 1);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
}

void tst_colourTransform::onePairOneTransform()
{
    const QByteArray profile = proPhoto();
    QCOMPARE(ColourTransform::between(profile, PixelLayout::Bgr), ColourTransform::between(profile, PixelLayout::Bgr));
    QVERIFY(
        ColourTransform::between(profile, PixelLayout::Bgr) != ColourTransform::between(profile, PixelLayout::Bgrx));
}

// A flat grey JPEG with or without a profile, decoded as the show decodes it: the grey the profile means, in sRGB.
void tst_colourTransform::jpegShownInItsProfilesColours_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("shown"); // -1: exactly as the untagged picture

    const int proPhotoGrey = srgbByte(std::pow(128 / 255.0, 1.8));
    QTest::newRow("untagged colour") << 3 << QByteArray() << -1;
    QTest::newRow("untagged grey") << 1 << QByteArray() << -1;
    QTest::newRow("ProPhoto") << 3 << proPhoto() << proPhotoGrey;
    QTest::newRow("ProPhoto in two chunks") << 3 << largeProPhoto() << proPhotoGrey;
    QTest::newRow("grey, gamma 1.8") << 1 << greyProfile(1.8) << proPhotoGrey;
    QTest::newRow("junk profile") << 3 << QByteArray(500, 'j') << -1;
    QTest::newRow("grey profile on colour") << 3 << greyProfile(1.8) << -1;
}

void tst_colourTransform::jpegShownInItsProfilesColours()
{
    QFETCH(int, components);
    QFETCH(QByteArray, profile);
    QFETCH(int, shown);
    QTemporaryDir folder;
    const auto write = [&](const QString &name, const QByteArray &embedded) {
        JpegRecipe recipe;
        recipe.size = {128, 96};
        recipe.components = components;
        recipe.iccProfile = embedded;
        const QString path = folder.filePath(name);
        QVERIFY(writeJpeg(path, recipe, [&](int, uchar *row) {
            std::memset(row, 128, size_t(recipe.size.width() * components));
        }));
    };
    write(QStringLiteral("plain.jpg"), {});
    write(QStringLiteral("tagged.jpg"), profile);
    const auto decode = [&](const QString &name) {
        return pictures::decodePicture(QFile::encodeName(folder.filePath(name)), [](QSize) {
            return QSize(64, 48);
        });
    };
    const pictures::DecodedPicture plain = decode(QStringLiteral("plain.jpg"));
    const pictures::DecodedPicture tagged = decode(QStringLiteral("tagged.jpg"));
    QVERIFY(plain.ok() && tagged.ok());
    if (shown < 0) {
        QCOMPARE(tagged.image, plain.image);
        return;
    }
    const QRgb pixel = tagged.image.pixel(30, 20);
    QVERIFY2(std::abs(qRed(pixel) - shown) <= 2 && std::abs(qGreen(pixel) - shown) <= 2
            && std::abs(qBlue(pixel) - shown) <= 2,
        qPrintable(QStringLiteral("shown as %1, not %2").arg(qRed(pixel)).arg(shown)));
}

QTEST_GUILESS_MAIN(tst_colourTransform)
#include "tst_colourTransform.moc"
