// The arithmetic of shrinking in linear light: the cubic filter's taps of one direction and the tables between
// 8-bit sRGB and 16-bit linear light.
#pragma once

#include <QtGlobal>

#include <vector>

namespace pictures
{

/// For each target pixel of one direction, the source pixels it takes (first and count) and their weights, which
/// add up to one; stride weights a pixel, the ones past count zero.
struct FilterTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int stride = 0;
    int most = 0; ///< the largest count
};

/// Mitchell-Netravali cubic taps from source to target pixels, the kernel widened by the reduction so that detail
/// finer than the target can hold is filtered out rather than folded back as moiré. Equal lengths give each pixel
/// itself alone; taps past the ends are dropped and the rest weighed up to one. Lengths at least one.
[[nodiscard]] FilterTaps tapsOf(int source, int target);

/// 8-bit sRGB levels as linear light from 0 to 65535, held as float for the filter's sums.
[[nodiscard]] const float *linearOfLevel();

/// Linear light from 0 to 65535 back to the nearest 8-bit sRGB level: 65536 entries.
[[nodiscard]] const uchar *levelOfLinear();

} // namespace pictures
