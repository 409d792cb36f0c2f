// The yield that runs pending events in a long loop, with its cheap tight-loop form.
#pragma once

#include <QtGlobal>

#include <time.h>

namespace platform
{

/// Runs the pending events of the one user-interface thread, so windows repaint and take input in a long loop.
/// Running the event loop costs time even when nothing waits, so a yield that comes less than minimumGap
/// milliseconds after the last one that ran returns at once; events then wait at most that long (plus the few
/// milliseconds of the clock's resolution).
class Yield
{
public:
    explicit Yield(int minimumGapMilliseconds = 4);

    // Inline, as a loop may yield millions of times (the sort does after every comparison): the check that returns
    // at once must cost next to nothing.
    void operator()()
    {
        if (!ranOnce || coarseNanoseconds() - lastRun >= minimumGap)
            run();
    }

    /// The same yield for a loop whose steps take well under a microsecond (a sort's comparison): even the coarse
    /// clock costs as much as such a step, so it is read only at every stepsPerClockCheck-th call. Events then wait
    /// at most the gap plus that many steps. A yield without a gap runs the event loop at every call, as above.
    void inTightLoop()
    {
        if (--stepsUntilClockCheck > 0)
            return;
        stepsUntilClockCheck = minimumGap > 0 ? stepsPerClockCheck : 1;
        (*this)();
    }

private:
    static constexpr int stepsPerClockCheck = 64;

    // The precise clock would cost more than a sort's comparison; the coarse one costs a few nanoseconds and
    // resolves a few milliseconds, enough to tell whether the gap has passed.
    static qint64 coarseNanoseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void run();

    qint64 minimumGap;
    qint64 lastRun = 0;
    bool ranOnce = false;
    int stepsUntilClockCheck = 1;
};

} // namespace platform
