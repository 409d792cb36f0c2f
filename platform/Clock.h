// The clock of seconds since midnight, behind a seam the tests replace.
#pragma once

namespace platform
{

/// The clock of seconds since midnight.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Seconds since midnight, with a fraction; starts again at 0 at midnight.
    virtual float secondsSinceMidnight() = 0;
    /// Sleeps about 10 ms, so a wait on the clock does not keep a core busy.
    virtual void nap() = 0;
};

class SystemClock : public Clock
{
public:
    float secondsSinceMidnight() override;
    void nap() override;
};

} // namespace platform
