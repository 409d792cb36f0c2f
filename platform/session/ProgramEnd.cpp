// The program's immediate end: the last clean-up, then out of the process without Qt's tear-down.
#include "ProgramEnd.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform
{

namespace
{

// What LeakSanitizer itself ends a leaking program with.
[[maybe_unused]] constexpr int leakStatus = 23;

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Blocks the system's D-Bus and font libraries keep to the end of every Qt program on a desktop, reached in ways the
// leak check cannot follow; anything of ours is still reported.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
#endif

ImmediateEnd::ImmediateEnd(std::function<void()> cleanUp)
    : lastCleanUp(std::move(cleanUp))
{
}

void ImmediateEnd::endNow()
{
    if (lastCleanUp)
        lastCleanUp();
    std::fflush(nullptr);
    int status = 0;
#if defined(__SANITIZE_ADDRESS__)
    // The immediate end skips the check the sanitizer runs at an ordinary exit: the sanitizer build runs it here, and
    // a leak fails the run.
    if (__lsan_do_recoverable_leak_check() != 0)
        status = leakStatus;
#endif
    // Settings are on disk after every write, so nothing is lost by skipping the usual tear-down, which would
    // run window handlers that must not run any more.
    std::_Exit(status);
}

} // namespace platform
