#include "Yield.h"

#include <QCoreApplication>

#include <algorithm>

namespace platform
{

Yield::Yield(int minimumGapMilliseconds)
    : minimumGap(qint64(minimumGapMilliseconds) * 1000000)
{
}

void Yield::operator()()
{
    // A loop may yield millions of times, and even reading the clock on every call would cost more than the loop's
    // own work. So the clock is read every stride-th call only; the stride doubles each time the gap has not passed
    // yet, up to a bound, and starts again at 1 after a run. A fast loop reads the clock rarely; a slow one (a folder
    // per call) still runs the events within about twice the gap.
    constexpr int largestStride = 64;
    if (++sinceClockRead < stride)
        return;
    sinceClockRead = 0;
    if (sinceLastRun.isValid() && sinceLastRun.nsecsElapsed() < minimumGap) {
        stride = std::min(stride * 2, largestStride);
        return;
    }
    QCoreApplication::processEvents();
    sinceLastRun.start();
    stride = 1;
}

} // namespace platform
