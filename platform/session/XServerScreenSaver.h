// The X server's own screen saver and power management, for X sessions without a desktop service.
#pragma once

#include "ScreenSaver.h"

struct _XDisplay;

namespace platform
{

/// The X server's own screen saver and display power management, for X sessions where no desktop service keeps
/// the screen on: the saver is suspended and DPMS switched off while a show runs, and both are put back as they
/// were. The suspension belongs to a connection of our own, so the server drops it if the program dies.
class XServerScreenSaver final : public ScreenSaver
{
public:
    XServerScreenSaver() = default;
    ~XServerScreenSaver() override;
    XServerScreenSaver(const XServerScreenSaver &) = delete;
    XServerScreenSaver &operator=(const XServerScreenSaver &) = delete;

    void inhibit(QWindow *showWindow) override;
    void release() override;

private:
    _XDisplay *connection = nullptr;
    bool suspended = false;
    bool powerManagementWasOn = false;
};

} // namespace platform
