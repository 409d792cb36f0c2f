// The X server's own screen saver and DPMS, suspended during a show and put back after it.
#include "XServerScreenSaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace platform
{

XServerScreenSaver::~XServerScreenSaver()
{
    release();
}

void XServerScreenSaver::inhibit(QWindow *)
{
    if (connection)
        return;
    connection = XOpenDisplay(nullptr);
    if (!connection)
        return;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Suspending needs version 1.1 of the extension.
    if (XScreenSaverQueryExtension(connection, &eventBase, &errorBase)
        && XScreenSaverQueryVersion(connection, &major, &minor) && (major > 1 || (major == 1 && minor >= 1))) {
        XScreenSaverSuspend(connection, True);
        suspended = true;
    }
    if (DPMSQueryExtension(connection, &eventBase, &errorBase) && DPMSCapable(connection)) {
        CARD16 level = 0;
        BOOL on = False;
        if (DPMSInfo(connection, &level, &on) && on) {
            DPMSDisable(connection);
            powerManagementWasOn = true;
        }
    }
    XResetScreenSaver(connection); // a saver already running gives way to the show
    XFlush(connection);
}

void XServerScreenSaver::release()
{
    if (!connection)
        return;
    if (powerManagementWasOn)
        DPMSEnable(connection);
    if (suspended)
        XScreenSaverSuspend(connection, False);
    powerManagementWasOn = false;
    suspended = false;
    XCloseDisplay(connection); // sends what is queued
    connection = nullptr;
}

} // namespace platform
