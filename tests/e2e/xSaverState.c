/* Prints whether the X server's screen saver is active now: "on" or "off" ("none" without the extension). */
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <stdio.h>

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xSaverState: no X server\n");
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) || !info
        || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        puts("none");
        return 0;
    }
    puts(info->state == ScreenSaverOn ? "on" : "off");
    XFree(info);
    XCloseDisplay(display);
    return 0;
}
