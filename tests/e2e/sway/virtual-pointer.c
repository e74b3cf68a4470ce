/* A pointer for a headless wlroots compositor: one virtual pointer device
 * (zwlr_virtual_pointer_manager_v1) driven by lines on stdin, until stdin closes:
 *   move X Y        the pointer to X,Y of a layout WIDTHxHEIGHT (the arguments)
 *   press BUTTON    BUTTON: left, right or middle
 *   release BUTTON
 * Each event carries the real time, as a mouse's would (menus measure how long a button was
 * held). Prints "ready" once the device exists.
 * Build: cc -o virtual-pointer virtual-pointer.c -lwayland-client
 * Usage: virtual-pointer WIDTH HEIGHT */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

/* The two interfaces of the virtual pointer protocol, declared by hand: only the requests
 * up to the ones used here, in the protocol's order, with their wire signatures. */
extern const struct wl_interface virtual_pointer_interface;
static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL, NULL};
static const struct wl_interface* create_types[] = {&wl_seat_interface,
                                                    &virtual_pointer_interface};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},
    {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},
    {"axis", "uuf", no_types},
    {"frame", "", no_types},
    {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},
    {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const struct wl_interface virtual_pointer_interface = {
    "zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", no_types},
};
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, NULL};

static struct wl_seat* seat;
static struct wl_proxy* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name,
                   const char* interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, "wl_seat") == 0 && !seat) {
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, manager_interface.name) == 0) {
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
    }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

enum { motion_absolute = 1, button = 2, frame = 4 };

static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static int button_code(const char* name) {
    if (strcmp(name, "left") == 0) return BTN_LEFT;
    if (strcmp(name, "right") == 0) return BTN_RIGHT;
    if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
    return -1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: virtual-pointer WIDTH HEIGHT\n");
        return 2;
    }
    const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual-pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        fprintf(stderr, "virtual-pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    struct wl_proxy* pointer = wl_proxy_marshal_flags(manager, 0, &virtual_pointer_interface,
                                                      1, 0, seat, NULL);
    if (!pointer || wl_display_roundtrip(display) < 0) return 1;
    printf("ready\n");
    fflush(stdout);
    char line[128], word[16], name[16];
    while (fgets(line, sizeof line, stdin)) {
        unsigned x, y;
        int code;
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            wl_proxy_marshal_flags(pointer, motion_absolute, NULL, 1, 0, now_ms(), x, y, width,
                                   height);
        } else if (sscanf(line, "%15s %15s", word, name) == 2 && (code = button_code(name)) >= 0 &&
                   (strcmp(word, "press") == 0 || strcmp(word, "release") == 0)) {
            wl_proxy_marshal_flags(pointer, button, NULL, 1, 0, now_ms(), (uint32_t)code,
                                   (uint32_t)(word[0] == 'p'));
        } else {
            fprintf(stderr, "virtual-pointer: cannot read \"%s\"\n", line);
            continue;
        }
        wl_proxy_marshal_flags(pointer, frame, NULL, 1, 0);
        if (wl_display_roundtrip(display) < 0) return 1;
    }
    wl_display_disconnect(display);
    return 0;
}
