// The real pseudo-random generator, reseeded from the clock.
#include "Random.h"

#include <chrono>

namespace platform
{

float StandardRandom::next()
{
    // 24 random bits fill a float's mantissa exactly, so the result can never round up to 1.
    return float(engine() >> 8) * 0x1p-24f;
}

void StandardRandom::reseedFromClock()
{
    engine.seed(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
}

} // namespace platform
