#pragma once

#include <QElapsedTimer>

namespace platform
{

/// Runs the pending events of the one user-interface thread, so windows repaint and take input in a long loop.
/// Running the event loop costs time even when nothing waits, so a yield that comes less than minimumGap
/// milliseconds after the last one that ran returns at once; events then wait at most that long.
class Yield
{
public:
    explicit Yield(int minimumGapMilliseconds = 4);
    void operator()();

private:
    qint64 minimumGap;
    QElapsedTimer sinceLastRun;
    int sinceClockRead = 0;
    int stride = 1;
};

} // namespace platform
