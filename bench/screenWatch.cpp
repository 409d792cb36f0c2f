// Timing a program from its start to its picture on the X screen, by watching the screen's middle.
#include "screenWatch.h"

#include "benchSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace bench
{

namespace
{

// Waits for a condition, every millisecond, for at most timeoutMs; false when it never held.
template <typename Condition> bool waitUntil(Condition condition, double timeoutMs)
{
    const double deadline = bench::nowMs() + timeoutMs;
    while (bench::nowMs() < deadline) {
        if (condition())
            return true;
        usleep(1000);
    }
    return false;
}

} // namespace

Display *openDisplay()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        std::exit(2);
    }
    return display;
}

bool markerInMiddle(Display *display)
{
    const Window root = DefaultRootWindow(display);
    const int x = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int y = DisplayHeight(display, DefaultScreen(display)) / 2;
    XImage *image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const auto near = [](unsigned long value, int wanted) {
        return qAbs(int(value & 255) - wanted) <= 24;
    };
    return near(pixel >> 16, markerRed) && near(pixel >> 8, markerGreen) && near(pixel, markerBlue);
}

void end(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    if (!waitUntil(
            [&] {
                return waitpid(pid, &status, WNOHANG) == pid;
            },
            5000)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

double untilPicture(Display *display, const QStringList &command)
{
    const double begun = bench::nowMs();
    const pid_t pid = bench::start(command, true);
    const bool shown = waitUntil(
        [&] {
            return markerInMiddle(display);
        },
        20000);
    const double elapsed = bench::nowMs() - begun;
    end(pid);
    if (!shown) {
        std::fprintf(stderr, "%s showed no picture within 20 s\n", qPrintable(command[0]));
        std::exit(2);
    }
    // The next start begins on a screen without the picture.
    if (!waitUntil(
            [&] {
                return !markerInMiddle(display);
            },
            5000)) {
        std::fprintf(stderr, "the picture of %s stayed on the screen\n", qPrintable(command[0]));
        std::exit(2);
    }
    return elapsed;
}

} // namespace bench
