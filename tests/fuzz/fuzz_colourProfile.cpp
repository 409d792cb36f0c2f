// Any bytes as a picture's colour profile, for each pixel layout: a transform or none, never a crash or a hang, and a
// transform converts a row of every value.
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
    for (const auto layout : {pictures::PixelLayout::Bgrx,
             pictures::PixelLayout::Bgr,
             pictures::PixelLayout::Grey,
             pictures::PixelLayout::Cmyk,
             pictures::PixelLayout::InvertedCmyk}) {
        if (const auto transform = pictures::ColourTransform::between(profile, layout))
            transform->convert(in.data(), out.data(), 256);
    }
    return 0;
}
