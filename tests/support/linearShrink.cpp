// The cubic filter in linear light, one direction then the other, over a whole image of doubles.
#include "linearShrink.h"

#include <QtMath>

#include <cmath>
#include <vector>

namespace
{

// Mitchell and Netravali's cubic with B = C = 1/3, as their paper gives it.
double cubic(double x)
{
    constexpr double b = 1.0 / 3, c = 1.0 / 3;
    x = std::abs(x);
    if (x >= 2)
        return 0;
    if (x >= 1)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
    return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
}

double toLinear(int level)
{
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int toLevel(double light)
{
    light = qBound(0.0, light, 1.0);
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}

// Planes of three channels, size w x h; one direction (across when across is true) brought from n to m pixels.
std::vector<double> filtered(const std::vector<double> &in, int w, int h, int m, bool across)
{
    const int n = across ? w : h;
    const int outW = across ? m : w;
    const int outH = across ? h : m;
    std::vector<double> out(size_t(outW) * size_t(outH) * 3, 0.0);
    const double scale = double(n) / m;
    const double widening = qMax(1.0, scale);
    for (int i = 0; i < m; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        // Only the pixels within the kernel's reach count; for equal lengths each pixel alone.
        const int from = n == m ? i : qMax(0, int(std::ceil(centre - 2 * widening)));
        const int to = n == m ? i : qMin(n - 1, int(std::floor(centre + 2 * widening)));
        std::vector<double> weight(size_t(n), 0.0);
        double sum = 0;
        for (int j = from; j <= to; ++j)
            sum += weight[size_t(j)] = n == m ? 1 : cubic((j - centre) / widening);
        const int lines = across ? h : w;
        for (int line = 0; line < lines; ++line) {
            for (int c = 0; c < 3; ++c) {
                double total = 0;
                for (int j = from; j <= to; ++j) {
                    const int x = across ? j : line, y = across ? line : j;
                    total += weight[size_t(j)] * in[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
                }
                const int x = across ? i : line, y = across ? line : i;
                out[(size_t(y) * size_t(outW) + size_t(x)) * 3 + size_t(c)] = total / sum;
            }
        }
    }
    return out;
}

} // namespace

QImage linearShrink(const QImage &image, QSize target)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    std::vector<double> light(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb pixel = source.pixel(x, y);
            double *at = &light[(size_t(y) * size_t(w) + size_t(x)) * 3];
            at[0] = toLinear(qRed(pixel));
            at[1] = toLinear(qGreen(pixel));
            at[2] = toLinear(qBlue(pixel));
        }
    }
    const std::vector<double> across = filtered(light, w, h, target.width(), true);
    const std::vector<double> both = filtered(across, target.width(), h, target.height(), false);
    QImage out(target, QImage::Format_RGB32);
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const double *at = &both[(size_t(y) * size_t(target.width()) + size_t(x)) * 3];
            out.setPixel(x, y, qRgb(toLevel(at[0]), toLevel(at[1]), toLevel(at[2])));
        }
    }
    return out;
}
