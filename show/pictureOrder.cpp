// The order of a show: the next position in list order or at random, and the positions drawn ahead.
#include "pictureOrder.h"

#include "catalogue/modConvienient.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>

namespace pictureOrder
{

namespace
{

std::int32_t draw(std::int32_t picCount, platform::Random &random)
{
    const auto position = std::int32_t(std::floor(double(picCount) * double(random.next())));
    return std::clamp(position, 0, picCount - 1); // a generator that returned 1 must not leave the list
}

} // namespace

void nextInList(std::int32_t &picIndex, std::int32_t picCount)
{
    modConvienient::increment(picIndex);
    if (picIndex >= picCount)
        picIndex = 0;
}

void nextAtRandom(
    std::int32_t &picIndex, std::int16_t &lastRandomIndex, std::int32_t picCount, platform::Random &random)
{
    picIndex = draw(picCount, random);
    if (picIndex == lastRandomIndex)
        picIndex = draw(picCount, random);
    lastRandomIndex = std::int16_t(picIndex);
}

Pick PicksAhead::next(Pick current, const Rule &rule)
{
    if (ahead.empty())
        return rule(current);
    const Pick pick = ahead.front();
    ahead.pop_front();
    return pick;
}

void PicksAhead::offer(Pick current, std::int32_t count, const Rule &rule, const std::function<bool(Pick)> &take)
{
    for (const Pick &pick : ahead) {
        if (take(pick))
            return;
    }
    Pick last = ahead.empty() ? current : ahead.back();
    while (std::ssize(ahead) < count) {
        last = rule(last);
        ahead.push_back(last);
        if (take(last))
            return;
    }
}

void PicksAhead::clear()
{
    ahead.clear();
}

} // namespace pictureOrder
