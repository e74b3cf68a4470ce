/*
 * Tracks which window owns the system tray selection of the display's screen, and finds the
 * top-level window under a point. The watcher's constructor resolves the atoms, installs the event
 * filter and reads the owner once; after that, each relevant X event makes the filter read the
 * owner again and then emit trayChanged. Both parts use Qt's own xcb connection, so on another
 * platform the watcher stays idle and the lookup finds nothing. Queries wait for the server's
 * reply.
 */
#include "shell/item/X11Tray.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace zorvik {

namespace {

// Null when there is no application object or Qt does not run on X11. The connection belongs to Qt
// and must not be closed here.
xcb_connection_t* x11Connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The 0 asks the server to create a missing atom, so the watcher has a value to compare with even
// before any tray has started. xcb allocates replies with malloc, hence the free deleter; a failed
// request gives 0, which is no atom.
std::uint32_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0u;
}

}  // namespace

int X11TrayWatcher::screenOfDisplay(const QString& display) {
    // Cutting at the last colon first keeps dots in a host name out of the way: "my.host:0" leaves
    // "0" and so screen 0, while ":1.2" leaves "1.2" and so screen 2.
    const QString afterColon = display.section(QLatin1Char(':'), -1);
    if (!afterColon.contains(QLatin1Char('.'))) return 0;
    bool ok = false;
    const int screen = afterColon.section(QLatin1Char('.'), 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

X11TrayWatcher::X11TrayWatcher(QObject* parent) : QObject(parent) {
    auto* connection = x11Connection();
    // connection_ stays null on this path, which tells the destructor that no filter was
    // installed.
    if (!connection) return;
    connection_ = connection;
    const int screen = screenOfDisplay(qEnvironmentVariable("DISPLAY"));
    // Each X screen has its own tray selection, for instance _NET_SYSTEM_TRAY_S0 for screen 0.
    selection_ = internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    manager_ = internAtom(connection, "MANAGER");
    // Qt already listens to the root window's structure events, where a starting tray
    // announces itself; the events come through the application's native event filter.
    QCoreApplication::instance()->installNativeEventFilter(this);
    readOwner();
}

X11TrayWatcher::~X11TrayWatcher() {
    if (connection_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11TrayWatcher::readOwner() {
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    const auto cookie = xcb_get_selection_owner(connection, selection_);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, cookie, nullptr), &std::free);
    // 0 means that nobody holds the selection or that the query failed; both count as no tray.
    owner_ = reply ? reply->owner : 0;
    if (owner_) {
        // Hear of the owner's window going away: the tray quit.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // An event mask is kept per client, so this does not disturb what the tray itself listens
        // to. The request has no reply to wait for, so the flush is what sends it off now.
        xcb_change_window_attributes(connection, owner_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
}

bool X11TrayWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as tray announcements are: a client message
    // is type 33 but arrives as 161, and would match no case without the mask.
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            // The format is checked before data32 is read. Its second entry names the selection
            // taken, which sorts out managers of anything other than this screen's tray.
            if (client->type == manager_ && client->format == 32 &&
                client->data.data32[1] == selection_) {
                readOwner();
                emit trayChanged();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            if (owner_ && destroyed->window == owner_) {
                // The owner is read afresh instead of being cleared, as another tray may already
                // have taken over; that one is then watched in turn.
                readOwner();
                emit trayChanged();
            }
            break;
        }
        default:
            break;
    }
    // False lets Qt go on handling the event, which is only observed here.
    return false;
}

std::optional<QRect> x11TopLevelAt(QPoint point) {
    auto* connection = x11Connection();
    if (!connection) return std::nullopt;
    const int screenNumber = X11TrayWatcher::screenOfDisplay(qEnvironmentVariable("DISPLAY"));
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops early if the display has fewer screens than DISPLAY names; the check below then gives
    // no result.
    for (int i = 0; i < screenNumber && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) return std::nullopt;
    const xcb_window_t root = roots.data->root;
    // Translating from the root to itself leaves the point unchanged; what is wanted is the
    // reply's child, the root's direct child under that point. With a window manager that wraps
    // windows in frames, this is the frame. Both the point and the resulting rectangle are in X11
    // pixels.
    const auto translate =
        xcb_translate_coordinates(connection, root, root, static_cast<std::int16_t>(point.x()),
                                  static_cast<std::int16_t>(point.y()));
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> under(
        xcb_translate_coordinates_reply(connection, translate, nullptr), &std::free);
    if (!under || under->child == XCB_WINDOW_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, under->child), nullptr),
        &std::free);
    if (!geometry) return std::nullopt;
    return QRect(geometry->x, geometry->y, geometry->width, geometry->height);
}

}  // namespace zorvik
