// The program's immediate end, a seam that tests replace.
#pragma once

#include <functional>

namespace platform
{

/// Ends the program at once: no window runs another handler.
class ProgramEnd
{
public:
    virtual ~ProgramEnd() = default;
    virtual void endNow() = 0;
};

/// The real end: runs the last clean-up (releasing the instance lock) and leaves the process.
class ImmediateEnd : public ProgramEnd
{
public:
    explicit ImmediateEnd(std::function<void()> cleanUp);
    [[noreturn]] void endNow() override;

private:
    std::function<void()> lastCleanUp;
};

} // namespace platform
