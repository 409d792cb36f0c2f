// Small helpers over Qt's Wayland connection: the display, a window's surface, bounded waits.
#include "waylandConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cerrno>
#include <poll.h>
#include <wayland-client.h>

namespace platform::waylandConnection
{

namespace
{

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void setTrue(void *data, wl_callback *, uint32_t)
{
    *static_cast<bool *>(data) = true;
}

const wl_callback_listener doneListener{setTrue};

// Qt reads the compositor's events on a thread of its own and hands them to the user-interface thread, where a
// configuration is taken in and then acknowledged: a pass of the event loop for each step.
constexpr int settlingPasses = 3;

} // namespace

wl_display *display()
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!onWayland() || !native)
        return nullptr;
    return static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
}

wl_surface *surface(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!onWayland() || !native || !window || !window->handle())
        return nullptr;
    return static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
}

bool dispatchUntil(wl_display *connection, wl_event_queue *queue, const bool &done, int timeoutMilliseconds)
{
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!done) {
        // Qt's own thread reads the socket too: the prepare/read handshake lets both read without losing events.
        if (wl_display_prepare_read_queue(connection, queue) != 0) {
            if (wl_display_dispatch_queue_pending(connection, queue) < 0)
                return false;
            continue;
        }
        if (wl_display_flush(connection) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(connection);
            return false;
        }
        pollfd socket{wl_display_get_fd(connection), POLLIN, 0};
        const int ready = poll(&socket, 1, int(deadline.remainingTime()));
        if (ready <= 0) {
            wl_display_cancel_read(connection);
            if (ready < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (wl_display_read_events(connection) < 0 || wl_display_dispatch_queue_pending(connection, queue) < 0)
            return false;
    }
    return true;
}

bool roundTrip(wl_display *connection, wl_event_queue *queue, int timeoutMilliseconds)
{
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(connection));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);
    wl_callback *sync = wl_display_sync(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    bool done = false;
    wl_callback_add_listener(sync, &doneListener, &done);
    const bool answered = dispatchUntil(connection, queue, done, timeoutMilliseconds);
    wl_callback_destroy(sync);
    return answered;
}

bool paintAndWaitForFrame(QWindow *window, const std::function<void()> &paint, int timeoutMilliseconds)
{
    wl_display *connection = display();
    wl_surface *shown = surface(window);
    if (!connection || !shown) {
        paint();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMilliseconds);
    wl_event_queue *queue = wl_display_create_queue(connection);
    // A compositor answers a window's first frame with its own configuration (place, size, focus) and shows the
    // window only once the client has acknowledged it with a frame of its own, or after a time-out of its own. The
    // round trip brings that configuration in; Qt acknowledges it in its event loop, run here without input.
    roundTrip(connection, queue, int(deadline.remainingTime()));
    for (int i = 0; i < settlingPasses; ++i)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto *wrapped = static_cast<wl_surface *>(wl_proxy_create_wrapper(shown));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);
    // Asked for before the paint, the frame callback rides on the commit the paint makes: it fires once the
    // compositor has put that very frame on the screen.
    wl_callback *frame = wl_surface_frame(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    bool done = false;
    wl_callback_add_listener(frame, &doneListener, &done);
    paint();
    const bool presented = dispatchUntil(connection, queue, done, int(deadline.remainingTime()));
    wl_callback_destroy(frame);
    wl_event_queue_destroy(queue);
    return presented;
}

} // namespace platform::waylandConnection
