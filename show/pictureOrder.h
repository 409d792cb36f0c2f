#pragma once

#include <cstdint>

namespace platform
{
class Random;
}

/// The order in which a show presents its pictures.
namespace pictureOrder
{

/// List order: the next position, back to 0 after the last. From -1 the first position is 0.
void nextInList(std::int32_t &picIndex, std::int32_t picCount);

/// Random order: a position drawn from 0 to picCount - 1, drawn once more (and then kept) when it equals the last
/// random pick; the pick is remembered in lastRandomIndex.
void nextAtRandom(
    std::int32_t &picIndex, std::int16_t &lastRandomIndex, std::int32_t picCount, platform::Random &random);

} // namespace pictureOrder
