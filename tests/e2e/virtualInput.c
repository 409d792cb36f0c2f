/* Keeps one virtual keyboard and one virtual pointer on the compositor's seat for as long as it runs, and types
 * what it is told. A headless compositor has no input devices, so its seat offers neither and no client ever gets
 * a key or a click; with these two in place, the pointer can be driven through the compositor (swaymsg seat
 * cursor) and keys come from here, always with the same keymap, so no key is lost to a change of keymap.
 * Commands, one a line on the standard input; each is answered "ok" once the compositor has taken its keys:
 *   key NAME...   presses and releases each key, named by its keysym (Return, Escape, space, BackSpace, End),
 *                 ctrl+NAME with Control held
 *   type TEXT     types the text, with Shift where a character needs it
 * Prints "ready" once the keyboard and the pointer exist; ends at the end of its input. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_display *display;
static struct wl_seat *seat;
static struct zwp_virtual_keyboard_manager_v1 *keyboards;
static struct zwlr_virtual_pointer_manager_v1 *pointers;
static struct zwp_virtual_keyboard_v1 *keyboard;
static struct xkb_keymap *keymap;
static uint32_t shiftMask;
static uint32_t controlMask;

/* evdev key codes are the keymap's minus 8 */
enum {
    evdevOffset = 8
};
enum {
    keyPaceNanoseconds = 20 * 1000 * 1000
};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboards = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pointers = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void globalRemoved(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemoved};

/* The keymap of a US keyboard, in a memory file the compositor maps. */
static int keymapFile(uint32_t *size)
{
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    int fd = -1;
    if (text) {
        *size = (uint32_t)strlen(text) + 1;
        fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, *size) != (ssize_t)*size) {
            close(fd);
            fd = -1;
        }
    }
    free(text);
    return fd;
}

static uint32_t milliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* The key and shift level of the first level-one or level-two key that gives the keysym; 0 when none does. */
static xkb_keycode_t keyFor(xkb_keysym_t wanted, int *shifted)
{
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap, key, 0); ++level) {
            const xkb_keysym_t *syms = NULL;
            int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
            if (count == 1 && syms[0] == wanted) {
                *shifted = level == 1;
                return key;
            }
        }
    }
    return 0;
}

/* Presses and releases the key of the keysym, with the given modifiers held and Shift where the keysym needs it. */
static int press(xkb_keysym_t sym, uint32_t modifiers)
{
    int shifted = 0;
    xkb_keycode_t key = keyFor(sym, &shifted);
    if (!key)
        return 0;
    if (shifted)
        modifiers |= shiftMask;
    /* Keys come at a person's pace, as xdotool types them: the program handles what came before (a click that
     * gives the focus, a key) before the next key comes. */
    const struct timespec pace = {0, keyPaceNanoseconds};
    nanosleep(&pace, NULL);
    if (modifiers)
        zwp_virtual_keyboard_v1_modifiers(keyboard, modifiers, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key - evdevOffset, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key - evdevOffset, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (modifiers)
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    return wl_display_roundtrip(display) >= 0;
}

static int run(char *line)
{
    line[strcspn(line, "\n")] = '\0';
    if (strncmp(line, "key ", 4) == 0) {
        for (char *name = strtok(line + 4, " "); name; name = strtok(NULL, " ")) {
            uint32_t modifiers = 0;
            if (strncmp(name, "ctrl+", 5) == 0) {
                modifiers = controlMask;
                name += 5;
            }
            xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
            if (sym == XKB_KEY_NoSymbol || !press(sym, modifiers))
                return 0;
        }
        return 1;
    }
    if (strncmp(line, "type ", 5) == 0) {
        for (const unsigned char *c = (const unsigned char *)line + 5; *c; ++c) {
            if (*c >= 0x80 || !press(xkb_utf32_to_keysym(*c), 0)) /* the journeys type ASCII only */
                return 0;
        }
        return 1;
    }
    return 0;
}

int main(void)
{
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtualInput: no Wayland compositor\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !keyboards || !pointers) {
        fprintf(stderr, "virtualInput: the compositor offers no seat, virtual keyboard or virtual pointer\n");
        return 1;
    }
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
    keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    uint32_t size = 0;
    int fd = keymap ? keymapFile(&size) : -1;
    if (fd < 0) {
        fprintf(stderr, "virtualInput: no keymap\n");
        return 1;
    }
    shiftMask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    controlMask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
    wl_display_roundtrip(display);
    close(fd);
    printf("ready\n");
    fflush(stdout);
    char *line = NULL;
    size_t capacity = 0;
    while (getline(&line, &capacity, stdin) > 0) {
        printf(run(line) ? "ok\n" : "failed\n");
        fflush(stdout);
    }
    free(line);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}
