// Any bytes as a picture's colour profile, for each pixel layout, and their first 48 as a BMP's calibrated primaries
// and gammas: a transform or none, never a crash or a hang, and a transform converts a row of every value.
#include "show/pictures/colourTransform.h"

#include <QByteArray>

#include <array>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView profile(reinterpret_cast<const char *>(data), qsizetype(size));
    std::array<uchar, 256 * 4> in{};
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uchar(i / 4); // pixel i has every channel i
    std::array<uchar, 256 * 4> out{};
    for (const auto layout : {pictures::PixelLayout::Rgb,
             pictures::PixelLayout::Bgr,
             pictures::PixelLayout::Grey,
             pictures::PixelLayout::Cmyk,
             pictures::PixelLayout::InvertedCmyk}) {
        if (const auto transform = pictures::ColourTransform::between(profile, layout))
            transform->convert(in.data(), out.data(), 256);
    }
    if (size >= 48) { // nine 2.30 fixed-point XYZ values, three 16.16 gammas, as a BMP header stores them
        const auto field = [data](size_t at) {
            return quint32(data[at]) | quint32(data[at + 1]) << 8 | quint32(data[at + 2]) << 16
                | quint32(data[at + 3]) << 24;
        };
        std::array<std::array<double, 3>, 3> primaries{};
        std::array<double, 3> gammas{};
        for (size_t i = 0; i < 9; ++i)
            primaries[i / 3][i % 3] = double(qint32(field(4 * i))) / (1 << 30);
        for (size_t i = 0; i < 3; ++i)
            gammas[i] = double(field(36 + 4 * i)) / 65536;
        const QByteArray calibrated = pictures::calibratedRgbProfile(primaries, gammas);
        if (const auto transform = pictures::ColourTransform::between(calibrated, pictures::PixelLayout::Rgb))
            transform->convert(in.data(), out.data(), 256);
    }
    return 0;
}
