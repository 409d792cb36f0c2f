// The filter's taps and the sRGB tables, made once per shrink (the taps) or once per run (the tables).
#include "filterTaps.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace pictures
{

namespace
{

// Mitchell and Netravali's cubic (B = C = 1/3), two pixels either side at full size: sharp, yet with lobes small
// enough that edges barely ring and detail beyond the target's reach barely folds back as moiré (Lanczos-3 was
// a little sharper, with four times the overshoot and half as much moiré again on a zone plate).
constexpr double reach = 2;

double mitchell(double x)
{
    constexpr double B = 1.0 / 3, C = 1.0 / 3;
    x = std::abs(x);
    if (x < 1)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
    return 0;
}

double decoded(double level)
{
    return level <= 0.04045 ? level / 12.92 : std::pow((level + 0.055) / 1.055, 2.4);
}

double encoded(double light)
{
    return light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

} // namespace

FilterTaps tapsOf(int source, int target)
{
    FilterTaps taps;
    const size_t pixels = size_t(qMax(0, target));
    taps.first.resize(pixels);
    taps.count.resize(pixels);
    if (source == target) {
        taps.stride = taps.most = 1;
        taps.weights.assign(pixels, 1.0f);
        for (size_t i = 0; i < pixels; ++i) {
            taps.first[i] = int(i);
            taps.count[i] = 1;
        }
        return taps;
    }
    const double scale = double(source) / target;
    const double widening = qMax(1.0, scale);
    const double support = reach * widening;
    taps.stride = qMin(source, int(std::ceil(2 * support)) + 1);
    taps.weights.assign(pixels * size_t(taps.stride), 0.0f);
    std::vector<double> weights(size_t(taps.stride));
    for (size_t i = 0; i < pixels; ++i) {
        // Pixel centres: target pixel i sits at source position (i + 0.5) * scale - 0.5.
        const double centre = (double(i) + 0.5) * scale - 0.5;
        const int first = qMax(0, int(std::ceil(centre - support)));
        const int last = qMin(source - 1, int(std::floor(centre + support)));
        const int count = qMin(taps.stride, qMax(1, last - first + 1));
        double sum = 0;
        for (int t = 0; t < count; ++t)
            sum += weights[size_t(t)] = mitchell((first + t - centre) / widening);
        if (sum == 0) { // beyond every lobe (cannot happen for a shrink): the nearest pixel
            weights[0] = sum = 1;
        }
        float *out = taps.weights.data() + i * size_t(taps.stride);
        for (int t = 0; t < count; ++t)
            out[t] = float(weights[size_t(t)] / sum);
        taps.first[i] = qMin(first, source - 1);
        taps.count[i] = count;
        taps.most = qMax(taps.most, count);
    }
    return taps;
}

const float *linearOfLevel()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> light{};
        for (int level = 0; level < 256; ++level)
            light[size_t(level)] = float(std::lround(65535 * decoded(level / 255.0)));
        return light;
    }();
    return table.data();
}

const uchar *levelOfLinear()
{
    static const std::vector<uchar> table = [] {
        std::vector<uchar> levels(65536);
        for (size_t light = 0; light < levels.size(); ++light)
            levels[light] = uchar(std::lround(255 * encoded(double(light) / 65535)));
        return levels;
    }();
    return table.data();
}

} // namespace pictures
