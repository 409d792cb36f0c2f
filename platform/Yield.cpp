// The real yield to the event queue.
#include "Yield.h"

#include <QCoreApplication>

namespace platform
{

Yield::Yield(int minimumGapMilliseconds)
    : minimumGap(qint64(minimumGapMilliseconds) * 1000000)
{
}

void Yield::run()
{
    QCoreApplication::processEvents();
    lastRun = coarseNanoseconds();
    ranOnce = true;
}

} // namespace platform
