// The compositor's idle inhibition on Wayland, asked for on a queue of our own.
#include "WaylandIdleInhibitor.h"

#include "waylandConnection.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <cstring>

namespace platform
{

namespace
{

// A compositor answers a round trip in well under a millisecond; one that does not must not hold up the show.
constexpr int answerMilliseconds = 500;

} // namespace

const wl_registry_listener WaylandIdleInhibitor::registryListener{
    &WaylandIdleInhibitor::global, &WaylandIdleInhibitor::globalRemoved};

WaylandIdleInhibitor::WaylandIdleInhibitor()
    : display(waylandConnection::display())
{
}

WaylandIdleInhibitor::~WaylandIdleInhibitor()
{
    release();
    if (manager)
        zwp_idle_inhibit_manager_v1_destroy(manager);
    if (registry)
        wl_registry_destroy(registry);
    if (queue)
        wl_event_queue_destroy(queue);
    if (display)
        wl_display_flush(display);
}

void WaylandIdleInhibitor::global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *self = static_cast<WaylandIdleInhibitor *>(data);
    if (!self->manager && std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        self->manager = static_cast<zwp_idle_inhibit_manager_v1 *>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void WaylandIdleInhibitor::globalRemoved(void *, wl_registry *, uint32_t)
{
}

bool WaylandIdleInhibitor::available()
{
    if (!display)
        return false;
    if (!asked) {
        asked = true;
        // A queue of our own: the registry's answers are read here, apart from Qt's events.
        queue = wl_display_create_queue(display);
        auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), queue);
        registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(registry, &registryListener, this);
        waylandConnection::roundTrip(display, queue, answerMilliseconds);
    }
    return manager != nullptr;
}

void WaylandIdleInhibitor::inhibit(QWindow *showWindow)
{
    if (inhibitor || !available())
        return;
    wl_surface *surface = waylandConnection::surface(showWindow);
    if (!surface)
        return;
    inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(manager, surface);
    wl_display_flush(display);
}

void WaylandIdleInhibitor::release()
{
    if (!inhibitor)
        return;
    zwp_idle_inhibitor_v1_destroy(inhibitor);
    inhibitor = nullptr;
    wl_display_flush(display);
}

} // namespace platform
