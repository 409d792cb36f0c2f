// The real clock of seconds since midnight, from local time, and the short nap of a busy wait.
#include "Clock.h"

#include <QThread>
#include <QTime>

namespace platform
{

float SystemClock::secondsSinceMidnight()
{
    return float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

void SystemClock::nap()
{
    QThread::msleep(10);
}

} // namespace platform
