// The pseudo-random generator of the show, behind a seam the tests replace.
#pragma once

#include <random>

namespace platform
{

/// The pseudo-random generator of the show's random order.
class Random
{
public:
    virtual ~Random() = default;
    /// The next value r with 0 <= r < 1.
    virtual float next() = 0;
    virtual void reseedFromClock() = 0;
};

class StandardRandom : public Random
{
public:
    float next() override;
    void reseedFromClock() override;

private:
    std::mt19937 engine{std::random_device{}()};
};

} // namespace platform
