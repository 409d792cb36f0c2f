#include "Yield.h"

#include <QCoreApplication>

namespace platform
{

Yield::Yield(int minimumGapMilliseconds)
    : minimumGap(minimumGapMilliseconds)
{
}

void Yield::operator()()
{
    if (sinceLastRun.isValid() && sinceLastRun.elapsed() < minimumGap)
        return;
    QCoreApplication::processEvents();
    sinceLastRun.start();
}

} // namespace platform
