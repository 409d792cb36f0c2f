// Keeping a Wayland session awake while the show window is visible (idle-inhibit protocol).
#pragma once

#include "ScreenSaver.h"

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_registry_listener;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

namespace platform
{

/// The compositor's idle inhibition on the show window's surface (idle-inhibit protocol): the session neither
/// blanks nor locks while that surface is visible. Without Wayland or without the protocol, nothing happens.
class WaylandIdleInhibitor final : public ScreenSaver
{
public:
    WaylandIdleInhibitor();
    ~WaylandIdleInhibitor() override;
    WaylandIdleInhibitor(const WaylandIdleInhibitor &) = delete;
    WaylandIdleInhibitor &operator=(const WaylandIdleInhibitor &) = delete;

    void inhibit(QWindow *showWindow) override;
    void release() override;

    /// Whether the compositor offers the protocol; asks it once.
    bool available();

private:
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void globalRemoved(void *data, wl_registry *registry, uint32_t name);
    static const wl_registry_listener registryListener;

    wl_display *display = nullptr;
    wl_event_queue *queue = nullptr;
    wl_registry *registry = nullptr;
    zwp_idle_inhibit_manager_v1 *manager = nullptr;
    zwp_idle_inhibitor_v1 *inhibitor = nullptr;
    bool asked = false;
};

} // namespace platform
