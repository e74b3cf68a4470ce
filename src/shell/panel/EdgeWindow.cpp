#include "shell/panel/EdgeWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#if ZORVIK_LAYER_SHELL
#include <QtGui/qguiapplication_platform.h>
#include <wayland-client.h>
#include <LayerShellQt/Window>

#include <cstring>
#endif

namespace zorvik {

#if ZORVIK_LAYER_SHELL

namespace {

// The compositor's globals, read on a queue of our own (Qt's own queue is left alone): whether
// the layer shell is among them.
bool compositorOffersLayerShell(wl_display* display) {
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    bool offered = false;
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &offered);
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return answered && offered;
}

}  // namespace

bool layerShellOffered() {
    static const bool offered = [] {
        const auto* wayland =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>() : nullptr;
        wl_display* display = wayland ? wayland->display() : nullptr;
        return display && compositorOffersLayerShell(display);
    }();
    return offered;
}

bool placeOnEdge(QWindow& window, const EdgeAttachment& place, QScreen* screen) {
    if (!layerShellOffered()) return false;
    if (screen) window.setScreen(screen);
    using Layer = LayerShellQt::Window;
    Layer* layer = Layer::get(&window);
    if (!layer) return false;
    // It goes with its window (the panel makes a new one for each showing).
    if (layer->parent() != &window) layer->setParent(&window);
    layer->setScope(QStringLiteral("zorvik"));
    layer->setLayer(Layer::LayerTop);
    layer->setScreenConfiguration(Layer::ScreenFromQWindow);
    layer->setKeyboardInteractivity(Layer::KeyboardInteractivityOnDemand);
    // At the place given, measured from the screen's edges: the panels' exclusive zones are
    // not those of the part they draw in (a floating panel's), and the place already keeps
    // clear of the item.
    layer->setExclusiveZone(-1);
    layer->setAnchors(Layer::Anchors(Layer::AnchorLeft) |
                      (place.bottom ? Layer::AnchorBottom : Layer::AnchorTop));
    layer->setMargins(
        QMargins(place.left, place.bottom ? 0 : place.edge, 0, place.bottom ? place.edge : 0));
    return true;
}

#else

bool layerShellOffered() {
    return false;
}

bool placeOnEdge(QWindow&, const EdgeAttachment&, QScreen*) {
    return false;
}

#endif

}  // namespace zorvik
