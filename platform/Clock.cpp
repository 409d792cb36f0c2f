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
