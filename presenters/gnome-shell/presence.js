// The title of the running Zorvik in the top bar. Everything shown comes from the
// application over the session bus: the runs of its title (text and colour role), and the
// panel and the menu's actions are the application's. Nothing is shown while it is not
// running.

const PANEL_TITLE = 'Zorvik';
const PANEL_GAP = 4;

const ZorvikButton = GObject.registerClass(
class ZorvikButton extends PanelMenu.Button {
    _init(call) {
        super._init(0.5, 'Zorvik', false);
        this._call = call;
        this.accessible_name = ACCESSIBLE_NAME;
        this._title = new ZorvikTitle();
        this.add_child(this._title);
        const entries = [['Настройки…', 'ShowSettings'], ['О Zorvik', 'ShowAbout'], null, ['Выход', 'Quit']];
        for (const entry of entries) {
            if (!entry) {
                this.menu.addMenuItem(new PopupMenu.PopupSeparatorMenuItem());
                continue;
            }
            const [text, method] = entry;
            this.menu.addAction(text, () => this._call(method));
        }
    }

    // The runs as (text, role) pairs.
    showTitle(runs) {
        this._title.setRuns(runs);
        this.visible = runs.length > 0;
        // "CPU 12%   GPU —" is read as "CPU 12%, GPU —".
        const figures = runs.map(([text]) => text).join('').trim().split(/ {2,}/).join(', ');
        const name = figures ? `${ACCESSIBLE_NAME}: ${figures}` : ACCESSIBLE_NAME;
        if (this.accessible_name !== name)
            this.accessible_name = name;
    }

    // The left button opens the application's panel under the title; the right one the menu.
    // From the keyboard (Ctrl+Alt+Tab to the top bar): Enter or Space opens the panel, with
    // the keyboard in it, and the Menu key the menu.
    vfunc_event(event) {
        const type = event.type();
        if (type === Clutter.EventType.KEY_PRESS) {
            const symbol = event.get_key_symbol();
            if (symbol === Clutter.KEY_Menu) {
                this.menu.toggle();
                return Clutter.EVENT_STOP;
            }
            if (![Clutter.KEY_Return, Clutter.KEY_KP_Enter, Clutter.KEY_space].includes(symbol))
                return Clutter.EVENT_PROPAGATE;
        } else if (type !== Clutter.EventType.BUTTON_PRESS && type !== Clutter.EventType.TOUCH_BEGIN) {
            return Clutter.EVENT_PROPAGATE;
        }
        if (type === Clutter.EventType.BUTTON_PRESS && event.get_button() === Clutter.BUTTON_SECONDARY) {
            this.menu.toggle();
            return Clutter.EVENT_STOP;
        }
        if (this.menu.isOpen)
            this.menu.close();
        const [x, y] = this.get_transformed_position();
        const [width, height] = this.get_transformed_size();
        this._call('OpenPanel', new GLib.Variant('(iiii)', [
            Math.round(x), Math.round(y), Math.round(width), Math.round(height)]));
        return Clutter.EVENT_STOP;
    }
});

// Follows the application on the session bus: shows its title while it runs and tells it
// that the title is shown here, so it shows no status item of its own.
class ZorvikPresence {
    enable() {
        this._bus = Gio.DBus.session;
        this._owner = null;
        this._pid = 0;
        this._button = null;
        this._signal = 0;
        this._pace = new TitlePace(runs => this._button?.showTitle(runs));
        // Windows not shown yet, each with what disconnects its handlers.
        this._windows = new Map();
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, ZORVIK_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (_bus, _name, owner) => this._appeared(owner),
            () => this._vanished());
        this._windowCreated = global.display.connect('window-created',
            (_display, window) => this._watchWindow(window));
    }

    disable() {
        global.display.disconnect(this._windowCreated);
        for (const forget of [...this._windows.values()])
            forget();
        Gio.bus_unwatch_name(this._watch);
        if (this._owner)
            this._call('UnregisterPresenter');
        this._vanished();
        this._bus = null;
    }

    _appeared(owner) {
        this._vanished();
        this._owner = owner;
        this._button = new ZorvikButton((method, parameters) => this._call(method, parameters));
        this._button.visible = false;
        Main.panel.addToStatusArea('zorvik', this._button, 0, 'right');
        this._signal = this._bus.signal_subscribe(owner, ZORVIK_INTERFACE, 'TitleChanged',
            ZORVIK_PATH, null, Gio.DBusSignalFlags.NONE,
            (_bus, _sender, _path, _interface, _signal, parameters) => this._show(parameters));
        this._call('RegisterPresenter');
        this._call('GetTitle', null, reply => this._show(reply), new GLib.VariantType('(a(ss))'));
        this._bus.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [owner]), null,
            Gio.DBusCallFlags.NONE, -1, null, (bus, result) => {
                try {
                    const [pid] = bus.call_finish(result).deepUnpack();
                    if (this._owner === owner)
                        this._pid = pid;
                } catch (_error) {
                }
            });
    }

    // On Wayland the application cannot place its own windows: its panel, once shown, is put
    // here under the title, centred on it and kept inside the monitor's work area (as the
    // application places it itself on X11).
    _watchWindow(window) {
        if (window.get_client_type() !== Meta.WindowClientType.WAYLAND)
            return;
        const forget = () => {
            window.disconnect(shown);
            window.disconnect(unmanaged);
            this._windows.delete(window);
        };
        const shown = window.connect('shown', () => {
            forget();
            if (this._button?.visible && this._pid && window.get_pid() === this._pid &&
                window.get_title() === PANEL_TITLE)
                this._placeUnderTitle(window);
        });
        const unmanaged = window.connect('unmanaged', forget);
        this._windows.set(window, forget);
    }

    _placeUnderTitle(window) {
        const [x, y] = this._button.get_transformed_position();
        const [width, height] = this._button.get_transformed_size();
        const frame = window.get_frame_rect();
        const area = Main.layoutManager.getWorkAreaForMonitor(
            Main.layoutManager.findIndexForActor(this._button));
        const keepInside = (start, length, low, size) =>
            Math.max(low, Math.min(start, low + size - length));
        window.move_frame(true,
            keepInside(Math.round(x + (width - frame.width) / 2), frame.width, area.x, area.width),
            keepInside(Math.round(y + height) + PANEL_GAP, frame.height, area.y, area.height));
    }

    _vanished() {
        if (this._signal) {
            this._bus.signal_unsubscribe(this._signal);
            this._signal = 0;
        }
        this._pace.stop();
        this._button?.destroy();
        this._button = null;
        this._owner = null;
        this._pid = 0;
    }

    _show(parameters) {
        this._pace.offer(parameters);
    }

    // An asynchronous call to the application, while it runs; errors are not shown.
    _call(method, parameters = null, onReply = null, replyType = null) {
        const owner = this._owner;
        if (!owner)
            return;
        callZorvik(this._bus, owner, method, parameters, replyType, reply => {
            if (onReply && this._owner === owner)
                onReply(reply);
        });
    }
}
