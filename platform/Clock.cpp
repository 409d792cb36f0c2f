// The real clock of seconds since midnight, from local time, the steady clock, and the short nap of a busy wait.
#include "Clock.h"

#include <QThread>
#include <QTime>

namespace platform
{

std::chrono::milliseconds Clock::steadyTime()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

float SystemClock::secondsSinceMidnight()
{
    return float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

void SystemClock::nap()
{
    QThread::msleep(10);
}

} // namespace platform
