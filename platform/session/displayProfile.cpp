// The display's colour profile, read from the X server's root window.
#include "displayProfile.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform
{

QByteArray displayProfile(qsizetype maxBytes)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return {};
    const Atom property = XInternAtom(display, "_ICC_PROFILE", True);
    if (property == None)
        return {}; // no client ever named it: nothing is published
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units; one more than allowed tells a profile that is too large.
    const long units = long(maxBytes / 4 + 1);
    const int status = XGetWindowProperty(display,
        DefaultRootWindow(display),
        property,
        0,
        units,
        False,
        AnyPropertyType,
        &type,
        &format,
        &items,
        &left,
        &data);
    QByteArray profile;
    if (status == Success && data && format == 8 && left == 0 && qsizetype(items) <= maxBytes)
        profile = QByteArray(reinterpret_cast<const char *>(data), qsizetype(items));
    if (data)
        XFree(data);
    return profile;
}

} // namespace platform
