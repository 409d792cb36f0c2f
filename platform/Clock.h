// The clock of seconds since midnight, and a steady one for intervals, behind a seam the tests replace.
#pragma once

#include <chrono>

namespace platform
{

/// The clock of seconds since midnight, and a steady clock.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Seconds since midnight, with a fraction; starts again at 0 at midnight.
    virtual float secondsSinceMidnight() = 0;
    /// Sleeps about 10 ms, so a wait on the clock does not keep a core busy.
    virtual void nap() = 0;
    /// Milliseconds of a clock that is never set back, from a fixed point: for intervals (an animation's frames).
    virtual std::chrono::milliseconds steadyTime();
};

class SystemClock : public Clock
{
public:
    float secondsSinceMidnight() override;
    void nap() override;
};

} // namespace platform
