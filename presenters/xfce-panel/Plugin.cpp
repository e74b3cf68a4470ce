// The title of the running Zorvik in the XFCE panel. Everything shown comes from the
// application over the session bus: the runs of its title (text and colour role); the panel
// and the menu's actions are the application's. Nothing is shown while it is not running.

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <libxfce4panel/libxfce4panel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "PluginFiles.h"
#include "TitleRuns.h"

namespace {

using zorvik::xfce::FilesGone;
using zorvik::xfce::Role;
using zorvik::xfce::Run;

constexpr const char* zorvikName = "example.zorvik.Zorvik";
constexpr const char* zorvikPath = "/example/zorvik/Zorvik";
constexpr const char* zorvikInterface = "example.zorvik.Zorvik1";
// The widest value a slot must hold: three tabular digits and the percent sign.
constexpr const char* widestValue = "100%";
// Labels in the text colour at 60 %, in a smaller size than the values, in the same weight.
constexpr double secondaryOpacity = 0.6;
constexpr double labelScale = 0.82;
constexpr PangoWeight titleWeight = PANGO_WEIGHT_SEMIBOLD;
// Room on either side of the title along the panel, and above and below a stacked one.
constexpr int padding = 4;
// How long the plugin's files must stay missing before they count as gone (an upgrade replaces
// them without a moment missing).
constexpr std::chrono::seconds filesGrace{2};

struct Colour {
    double r, g, b, a;
};

// The roles' colours on a dark panel and on a light one (the text colour comes from the
// panel's theme).
constexpr Colour orangeOnDark{1.0, 159 / 255.0, 10 / 255.0, 1.0};
constexpr Colour redOnDark{1.0, 69 / 255.0, 58 / 255.0, 1.0};
constexpr Colour orangeOnLight{1.0, 149 / 255.0, 0.0, 1.0};
constexpr Colour redOnLight{1.0, 59 / 255.0, 48 / 255.0, 1.0};

// One run laid out: its layout and where it goes within its line.
struct Placed {
    PangoLayout* layout;
    Role role;
    int x;
    int width;
    int baseline;
};

struct Presenter {
    XfcePanelPlugin* plugin = nullptr;
    GtkWidget* button = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* menu = nullptr;
    GDBusConnection* bus = nullptr;
    GCancellable* cancellable = nullptr;
    guint watch = 0;
    guint signal = 0;
    std::string owner;
    std::vector<Run> runs;
    // The title laid out: one line across the panel, or two lines a figure when stacked.
    std::vector<std::vector<Placed>> lines;
    std::vector<int> lineWidths;
    int lineHeight = 0;
    int lineAscent = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    double scale = 1.0;
    // The room across the panel that the title was last fitted to (-1: not yet).
    int allocated = -1;
    // The files the panel loads the plugin by at its next start (its module and desktop file),
    // watched while it runs: once they are gone, the plugin takes itself off the panel.
    std::vector<std::string> files;
    std::vector<GFileMonitor*> monitors;
    FilesGone gone{filesGrace};
    guint filesTimer = 0;
    bool leaving = false;
};

void fit(Presenter& p, int room);

bool stacked(const Presenter& p) {
    return xfce_panel_plugin_get_mode(p.plugin) != XFCE_PANEL_PLUGIN_MODE_HORIZONTAL;
}

void clearLayout(Presenter& p) {
    for (auto& line : p.lines)
        for (auto& placed : line) g_object_unref(placed.layout);
    p.lines.clear();
    p.lineWidths.clear();
}

PangoLayout* newLayout(GtkWidget* widget, const Run& run) {
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, run.text.c_str());
    const PangoFontDescription* base =
        pango_context_get_font_description(pango_layout_get_context(layout));
    PangoFontDescription* font = pango_font_description_copy(base);
    pango_font_description_set_weight(font, titleWeight);
    if (zorvik::xfce::isLabel(run)) {
        const int size = pango_font_description_get_size(font);
        const int scaled = static_cast<int>(std::lround(size * labelScale));
        if (pango_font_description_get_size_is_absolute(font))
            pango_font_description_set_absolute_size(font, scaled);
        else
            pango_font_description_set_size(font, scaled);
    } else {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum"));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    return layout;
}

// Lays the runs out in the panel's font; each value in a slot as wide as the widest value, so
// that the title keeps its width while the figures change. Asks for the size it needs: the
// panel's height along a horizontal panel, its width on a vertical one (the title shrinks to
// fit, never cut).
void relayout(Presenter& p) {
    clearLayout(p);
    const bool stack = stacked(p);
    // Stacked, each figure takes two lines, its label over its value: a panel as narrow as
    // its icons still shows them at a size to read.
    std::vector<std::vector<Run>> groups;
    if (stack) {
        for (const auto& figure : zorvik::xfce::figures(p.runs))
            for (Run run : figure) {
                run.text.erase(run.text.find_last_not_of(' ') + 1);
                groups.push_back({std::move(run)});
            }
    } else {
        groups.push_back(p.runs);
    }
    PangoLayout* widest = newLayout(p.area, {widestValue, Role::primary});
    int slot = 0;
    pango_layout_get_pixel_size(widest, &slot, nullptr);
    g_object_unref(widest);
    int ascent = 0, descent = 0, width = 0;
    for (const auto& group : groups) {
        std::vector<Placed> line;
        int x = 0;
        for (const Run& run : group) {
            PangoLayout* layout = newLayout(p.area, run);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            const int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
            const bool inSlot =
                !stack && !zorvik::xfce::isLabel(run) && !zorvik::xfce::isBlank(run);
            const int w = inSlot ? std::max(slot, logical.width) : logical.width;
            line.push_back({layout, run.role, x, w, baseline});
            x += w;
            ascent = std::max(ascent, baseline);
            descent = std::max(descent, logical.height - baseline);
        }
        width = std::max(width, x);
        p.lines.push_back(std::move(line));
        p.lineWidths.push_back(x);
    }
    p.lineAscent = ascent;
    p.lineHeight = ascent + descent;
    p.contentWidth = width;
    p.contentHeight = p.lineHeight * static_cast<int>(p.lines.size());
    p.allocated = -1;
    fit(p, xfce_panel_plugin_get_size(p.plugin));
}

// The scale at which the title fits `room` pixels across the panel (its width when stacked,
// its height along a horizontal panel), and the size asked for along the panel at that scale.
void fit(Presenter& p, int room) {
    if (p.lines.empty() || p.contentWidth == 0) {
        p.scale = 1.0;
        gtk_widget_set_size_request(p.area, -1, -1);
        return;
    }
    if (stacked(p)) {
        p.scale = std::min(1.0, static_cast<double>(room - 2) / p.contentWidth);
        gtk_widget_set_size_request(
            p.area, -1, static_cast<int>(std::ceil(p.contentHeight * p.scale)) + 2 * padding);
    } else {
        p.scale = std::min(1.0, static_cast<double>(room) / p.contentHeight);
        gtk_widget_set_size_request(
            p.area, static_cast<int>(std::ceil(p.contentWidth * p.scale)) + 2 * padding, -1);
    }
}

// The room the panel gave, once known: the title is fitted to it (the button's own border
// takes some of the panel's size).
void allocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto& p = *static_cast<Presenter*>(data);
    const int room = stacked(p) ? allocation->width : allocation->height;
    if (room == p.allocated || p.lines.empty()) return;
    p.allocated = room;
    fit(p, room);
}

bool darkPanel(GtkStyleContext* style) {
    GdkRGBA text;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &text);
    return 0.2126 * text.red + 0.7152 * text.green + 0.0722 * text.blue > 0.5;
}

// Each run at its place, on its line's baseline, the lines centred in the widget.
gboolean draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto& p = *static_cast<Presenter*>(data);
    if (p.lines.empty()) return FALSE;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GdkRGBA text;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &text);
    const bool dark = darkPanel(style);
    const Colour primary{text.red, text.green, text.blue, text.alpha};
    const Colour secondary{text.red, text.green, text.blue, text.alpha * secondaryOpacity};
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_save(cr);
    cairo_translate(cr, (width - p.contentWidth * p.scale) / 2.0,
                    (height - p.contentHeight * p.scale) / 2.0);
    cairo_scale(cr, p.scale, p.scale);
    int top = 0;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const int left = (p.contentWidth - p.lineWidths[i]) / 2;
        for (const Placed& placed : p.lines[i]) {
            Colour c = primary;
            switch (placed.role) {
                case Role::secondary:
                    c = secondary;
                    break;
                case Role::primary:
                    break;
                case Role::orange:
                    c = dark ? orangeOnDark : orangeOnLight;
                    break;
                case Role::red:
                    c = dark ? redOnDark : redOnLight;
                    break;
            }
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_move_to(cr, left + placed.x, top + p.lineAscent - placed.baseline);
            pango_cairo_show_layout(cr, placed.layout);
        }
        top += p.lineHeight;
    }
    cairo_restore(cr);
    return FALSE;
}

void call(Presenter& p, const char* method, GVariant* parameters = nullptr,
          GAsyncReadyCallback done = nullptr) {
    if (p.owner.empty()) {
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    g_dbus_connection_call(p.bus, p.owner.c_str(), zorvikPath, zorvikInterface, method, parameters,
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, p.cancellable, done,
                           done ? &p : nullptr);
}

void showTitle(Presenter& p, GVariant* parameters) {
    auto runs = zorvik::xfce::titleRuns(parameters);
    if (!runs) return;
    const bool sameText = zorvik::xfce::plainText(*runs) == zorvik::xfce::plainText(p.runs);
    p.runs = std::move(*runs);
    if (!sameText) {
        const std::string name = zorvik::xfce::plainText(p.runs);
        atk_object_set_name(gtk_widget_get_accessible(p.button), name.c_str());
        gtk_widget_set_tooltip_text(p.button, nullptr);
    }
    relayout(p);
    gtk_widget_set_visible(p.button, !p.runs.empty());
    gtk_widget_queue_draw(p.area);
}

void titleReceived(GObject* source, GAsyncResult* result, gpointer data) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    // A cancelled call's presenter may be gone: only a reply is looked at.
    if (!reply) return;
    showTitle(*static_cast<Presenter*>(data), reply);
    g_variant_unref(reply);
}

void titleChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant* parameters, gpointer data) {
    showTitle(*static_cast<Presenter*>(data), parameters);
}

void vanished(Presenter& p) {
    if (p.signal) g_dbus_connection_signal_unsubscribe(p.bus, p.signal);
    p.signal = 0;
    p.owner.clear();
    p.runs.clear();
    clearLayout(p);
    gtk_widget_set_size_request(p.area, -1, -1);
    gtk_widget_hide(p.button);
}

void nameAppeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer data) {
    auto& p = *static_cast<Presenter*>(data);
    vanished(p);
    p.bus = bus;
    p.owner = owner;
    p.signal = g_dbus_connection_signal_subscribe(bus, owner, zorvikInterface, "TitleChanged",
                                                  zorvikPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                  titleChanged, &p, nullptr);
    call(p, "RegisterPresenter");
    call(p, "GetTitle", nullptr, titleReceived);
}

void nameVanished(GDBusConnection*, const gchar*, gpointer data) {
    vanished(*static_cast<Presenter*>(data));
}

// The widget's rectangle on the screen, as the application places its panel by it.
void openPanel(GtkButton*, gpointer data) {
    auto& p = *static_cast<Presenter*>(data);
    GtkWidget* widget = GTK_WIDGET(p.plugin);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    int x = 0, y = 0, ox = 0, oy = 0;
    if (!window || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return;
    gdk_window_get_origin(window, &ox, &oy);
    call(p, "OpenPanel",
         g_variant_new("(iiii)", ox + x, oy + y, gtk_widget_get_allocated_width(widget),
                       gtk_widget_get_allocated_height(widget)));
}

void menuCommand(GtkMenuItem* item, gpointer data) {
    auto* method = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "zorvik-method"));
    call(*static_cast<Presenter*>(data), method);
}

GtkWidget* newMenu(Presenter& p) {
    GtkWidget* menu = gtk_menu_new();
    struct Entry {
        const char* text;
        const char* method;
    };
    constexpr Entry entries[] = {{"Настройки…", "ShowSettings"},
                                 {"О Zorvik", "ShowAbout"},
                                 {nullptr, nullptr},
                                 {"Выход", "Quit"}};
    for (const Entry& entry : entries) {
        GtkWidget* item =
            entry.text ? gtk_menu_item_new_with_label(entry.text) : gtk_separator_menu_item_new();
        if (entry.method) {
            g_object_set_data(G_OBJECT(item), "zorvik-method", const_cast<char*>(entry.method));
            g_signal_connect(item, "activate", G_CALLBACK(menuCommand), &p);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), p.button, nullptr);
    xfce_panel_plugin_register_menu(p.plugin, GTK_MENU(menu));
    return menu;
}

void popUpMenu(Presenter& p, const GdkEvent* event) {
    if (!p.menu) p.menu = newMenu(p);
    if (event) {
        gtk_menu_popup_at_pointer(GTK_MENU(p.menu), event);
    } else {
        const bool stack = stacked(p);
        gtk_menu_popup_at_widget(GTK_MENU(p.menu), p.button,
                                 stack ? GDK_GRAVITY_NORTH_EAST : GDK_GRAVITY_SOUTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, nullptr);
    }
}

// The right button opens the menu; with Control held it falls through to the panel's own
// menu of the item (move, remove, the panel's settings).
gboolean buttonPressed(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->button != 3 || (event->state & GDK_CONTROL_MASK)) return FALSE;
    popUpMenu(*static_cast<Presenter*>(data), reinterpret_cast<GdkEvent*>(event));
    return TRUE;
}

// The Menu key or Shift+F10 on the focused title.
gboolean menuKey(GtkWidget*, gpointer data) {
    popUpMenu(*static_cast<Presenter*>(data), nullptr);
    return TRUE;
}

gboolean sizeChanged(XfcePanelPlugin*, gint, gpointer data) {
    relayout(*static_cast<Presenter*>(data));
    return TRUE;
}

void modeChanged(XfcePanelPlugin*, XfcePanelPluginMode, gpointer data) {
    relayout(*static_cast<Presenter*>(data));
}

void styleUpdated(GtkWidget*, gpointer data) {
    auto& p = *static_cast<Presenter*>(data);
    if (!p.runs.empty()) relayout(p);
}

// Out of the panel, from the main loop (not while the panel is still telling its items): the
// panel then saves its items without this one and destroys it.
gboolean takeOut(gpointer data) {
    auto* plugin = static_cast<XfcePanelPlugin*>(data);
    if (gtk_widget_get_parent(GTK_WIDGET(plugin))) xfce_panel_plugin_remove(plugin);
    return G_SOURCE_REMOVE;
}

// `xfce4-panel --plugin-event=zorvik:remove`, which Zorvik sends when its settings take the
// item off the panel: the running panel drops it at once, without a restart.
gboolean remoteEvent(XfcePanelPlugin* plugin, const gchar* name, const GValue*, gpointer) {
    if (g_strcmp0(name, "remove") != 0) return FALSE;
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, takeOut, g_object_ref(plugin), g_object_unref);
    return TRUE;
}

void stopWatching(Presenter& p) {
    for (GFileMonitor* monitor : p.monitors) {
        g_signal_handlers_disconnect_matched(monitor, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                             &p);
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    p.monitors.clear();
    if (p.filesTimer) g_source_remove(p.filesTimer);
    p.filesTimer = 0;
}

void lookAtFiles(Presenter& p);

gboolean lookAgain(gpointer data) {
    auto& p = *static_cast<Presenter*>(data);
    p.filesTimer = 0;
    lookAtFiles(p);
    return G_SOURCE_REMOVE;
}

// A look at the plugin's files. Gone (the package removed), the plugin leaves the panel as
// when Zorvik's settings take it off: the panel saves its items without it, and its next start
// finds nothing it cannot load.
void lookAtFiles(Presenter& p) {
    if (p.leaving) return;
    if (p.filesTimer) g_source_remove(p.filesTimer);
    p.filesTimer = 0;
    const bool present = std::all_of(p.files.begin(), p.files.end(), [](const std::string& file) {
        return g_file_test(file.c_str(), G_FILE_TEST_EXISTS);
    });
    const auto now = FilesGone::Clock::now();
    if (p.gone.look(present, now)) {
        p.leaving = true;
        stopWatching(p);
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, takeOut, g_object_ref(p.plugin), g_object_unref);
        return;
    }
    if (const auto due = p.gone.due()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        p.filesTimer =
            g_timeout_add(static_cast<guint>(std::max<decltype(wait)>(wait, 0)), lookAgain, &p);
    }
}

void filesChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    lookAtFiles(*static_cast<Presenter*>(data));
}

// The module the panel loaded (this library's own path) and the desktop file it found it by.
void watchFiles(Presenter& p) {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&watchFiles), &self) && self.dli_fname &&
        self.dli_fname[0] == '/')
        p.files.emplace_back(self.dli_fname);
    std::vector<std::string> systemDirs;
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir)
        systemDirs.emplace_back(*dir);
    const auto entry = zorvik::xfce::entryFile(
        xfce_panel_plugin_get_name(p.plugin), g_get_user_data_dir(), systemDirs,
        [](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); });
    if (entry) p.files.push_back(*entry);
    for (const std::string& file : p.files) {
        GFile* handle = g_file_new_for_path(file.c_str());
        GFileMonitor* monitor = g_file_monitor_file(handle, G_FILE_MONITOR_NONE, nullptr, nullptr);
        g_object_unref(handle);
        if (!monitor) continue;
        g_signal_connect(monitor, "changed", G_CALLBACK(filesChanged), &p);
        p.monitors.push_back(monitor);
    }
}

void freeData(XfcePanelPlugin*, gpointer data) {
    auto* p = static_cast<Presenter*>(data);
    stopWatching(*p);
    // The last call is sent whatever becomes of the plugin; the replies still awaited are
    // cancelled (their handlers see no reply and leave the presenter alone).
    if (!p->owner.empty())
        g_dbus_connection_call(p->bus, p->owner.c_str(), zorvikPath, zorvikInterface,
                               "UnregisterPresenter", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    g_cancellable_cancel(p->cancellable);
    g_bus_unwatch_name(p->watch);
    if (p->signal) g_dbus_connection_signal_unsubscribe(p->bus, p->signal);
    clearLayout(*p);
    if (p->menu) gtk_widget_destroy(p->menu);
    g_object_unref(p->cancellable);
    delete p;
}

void construct(XfcePanelPlugin* plugin) {
    auto* p = new Presenter;
    p->plugin = plugin;
    p->cancellable = g_cancellable_new();
    p->button = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(p->button), GTK_RELIEF_NONE);
    gtk_widget_set_can_focus(p->button, TRUE);
    gtk_widget_set_name(p->button, "zorvik-title");
    // The button's theme keeps its border and focus ring but none of its padding: the title
    // gets the panel's whole size.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "#zorvik-title { padding: 0 2px; min-width: 0; min-height: 0; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(p->button), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    p->area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(p->button), p->area);
    gtk_container_add(GTK_CONTAINER(plugin), p->button);
    gtk_widget_show(p->area);
    // Hidden until the application sends a title.
    gtk_widget_hide(p->button);
    AtkObject* accessible = gtk_widget_get_accessible(p->button);
    atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON);
    atk_object_set_name(accessible, "Zorvik");

    g_signal_connect(p->area, "draw", G_CALLBACK(draw), p);
    g_signal_connect(p->area, "style-updated", G_CALLBACK(styleUpdated), p);
    g_signal_connect(p->area, "size-allocate", G_CALLBACK(allocated), p);
    g_signal_connect(p->button, "clicked", G_CALLBACK(openPanel), p);
    g_signal_connect(p->button, "button-press-event", G_CALLBACK(buttonPressed), p);
    g_signal_connect(p->button, "popup-menu", G_CALLBACK(menuKey), p);
    g_signal_connect(plugin, "size-changed", G_CALLBACK(sizeChanged), p);
    g_signal_connect(plugin, "mode-changed", G_CALLBACK(modeChanged), p);
    g_signal_connect(plugin, "free-data", G_CALLBACK(freeData), p);
    g_signal_connect(plugin, "remote-event", G_CALLBACK(remoteEvent), nullptr);
    xfce_panel_plugin_set_small(plugin, FALSE);

    p->watch = g_bus_watch_name(G_BUS_TYPE_SESSION, zorvikName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                nameAppeared, nameVanished, p, nullptr);
    watchFiles(*p);
}

// The plugin is built once it is on screen.
void realized(XfcePanelPlugin* plugin, gpointer) {
    g_signal_handlers_disconnect_by_func(plugin, reinterpret_cast<gpointer>(realized), nullptr);
    construct(plugin);
}

}  // namespace

// What the panel's module loader calls (the registration its C macro would write).
extern "C" G_MODULE_EXPORT XfcePanelPlugin* xfce_panel_module_construct(
    const gchar* name, gint uniqueId, const gchar* displayName, const gchar* comment,
    gchar** arguments, GdkScreen* screen) {
    if (!GDK_IS_SCREEN(screen) || !name || uniqueId == -1) return nullptr;
    auto* plugin = static_cast<XfcePanelPlugin*>(
        g_object_new(XFCE_TYPE_PANEL_PLUGIN, "name", name, "unique-id", uniqueId, "display-name",
                     displayName, "comment", comment, "arguments", arguments, nullptr));
    g_signal_connect_after(plugin, "realize", G_CALLBACK(realized), nullptr);
    return plugin;
}
