#include "ProgramEnd.h"

#include <cstdio>
#include <cstdlib>

namespace platform
{

ImmediateEnd::ImmediateEnd(std::function<void()> cleanUp)
    : lastCleanUp(std::move(cleanUp))
{
}

void ImmediateEnd::endNow()
{
    if (lastCleanUp)
        lastCleanUp();
    std::fflush(nullptr);
    // Settings are on disk after every write, so nothing is lost by skipping the usual tear-down, which would
    // run window handlers that must not run any more.
    std::_Exit(0);
}

} // namespace platform
