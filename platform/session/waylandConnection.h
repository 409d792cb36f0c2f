// Small helpers over Qt's Wayland connection: the display, a window's surface, bounded waits.
#pragma once

#include <functional>

class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_surface;

namespace platform::waylandConnection
{

/// The program's connection to the Wayland compositor; null when it runs on another window system.
[[nodiscard]] wl_display *display();

/// The surface of a shown window; null off Wayland or before the window has one.
[[nodiscard]] wl_surface *surface(QWindow *window);

/// Sends what is queued, then reads and dispatches the events of the program's own queue until done is true or
/// timeoutMilliseconds have passed; false on time-out or a broken connection. Other queues (Qt's) are only read,
/// never dispatched, so no input is handled meanwhile.
bool dispatchUntil(wl_display *connection, wl_event_queue *queue, const bool &done, int timeoutMilliseconds);

/// A bounded round trip on queue: every request sent before it has been handled by the compositor.
bool roundTrip(wl_display *connection, wl_event_queue *queue, int timeoutMilliseconds);

/// Runs paint, which commits a new frame of the window, and waits until the compositor has shown that frame (its
/// frame callback), at most timeoutMilliseconds in all. Before it, the compositor's pending configuration of the
/// window is taken in and acknowledged by Qt's event loop, run without user input. Off Wayland it only paints.
/// False when no shown frame was seen.
bool paintAndWaitForFrame(QWindow *window, const std::function<void()> &paint, int timeoutMilliseconds);

} // namespace platform::waylandConnection
