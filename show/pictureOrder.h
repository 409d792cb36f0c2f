// The order of a show: the next position in list order or at random, and the positions drawn ahead.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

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

/// A position of the list with the random pick it leaves behind.
struct Pick {
    std::int32_t index;
    std::int16_t lastRandom;
};

/// The rule that gives the pick after another.
using Rule = std::function<Pick(Pick)>;

/// The positions a show takes in turn, some of them drawn ahead by the same rule and from the same generator as
/// the turns would draw them: drawing ahead never changes the order.
class PicksAhead
{
public:
    /// The pick after current: the first one drawn ahead, or one drawn now.
    Pick next(Pick current, const Rule &rule);
    /// Offers the picks after current in turn to take, drawing more as needed, until take accepts one or count
    /// picks are drawn ahead.
    void offer(Pick current, std::int32_t count, const Rule &rule, const std::function<bool(Pick)> &take);
    void clear();

private:
    std::deque<Pick> ahead;
};

} // namespace pictureOrder
