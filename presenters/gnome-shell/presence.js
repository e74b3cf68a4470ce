// The title of the running Zorvik in the top bar. Everything shown comes from the
// application over the session bus: the runs of its title (text and colour role), and the
// panel and the menu's actions are the application's. Nothing is shown while it is not
// running.

const ZORVIK_NAME = 'example.zorvik.Zorvik';
const ZORVIK_PATH = '/example/zorvik/Zorvik';
const ZORVIK_INTERFACE = 'example.zorvik.Zorvik1';
// The widest value a slot must hold: three tabular digits and the percent sign.
const WIDEST_VALUE = '100%';
// Labels in the secondary colour: the top bar's text colour at 60 %.
const SECONDARY_OPACITY = 153;
// The panel's window title, and its distance from the title in the top bar.
const PANEL_TITLE = 'Zorvik';
const PANEL_GAP = 4;
// What a title from the bus may hold: at most 16 runs of at most 32 characters, each with one
// of the known colour roles. Anything else is ignored and the shown title stays.
const MAX_RUNS = 16;
const MAX_RUN_LENGTH = 32;
const ROLES = ['secondary', 'primary', 'orange', 'red'];
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]/u;
// The application changes its title once a second: changes coming faster are shown at most
// every quarter second, the last of a burst at the end of it.
const TITLE_INTERVAL_MS = 250;

// The runs of a title as (text, role) pairs from a value of type (a(ss)), or null when the
// value is of another type or out of bounds.
function titleRuns(parameters) {
    if (!(parameters instanceof GLib.Variant) || parameters.get_type_string() !== '(a(ss))')
        return null;
    const array = parameters.get_child_value(0);
    if (array.n_children() > MAX_RUNS)
        return null;
    const runs = array.deepUnpack();
    const valid = runs.every(([text, role]) =>
        [...text].length <= MAX_RUN_LENGTH && ROLES.includes(role));
    // A run holding a control, a line break or a reordering mark is left out.
    return valid ? runs.filter(([text]) => !CONTROLS.test(text)) : null;
}
// What screen readers read for the title, followed by its figures.
const ACCESSIBLE_NAME = 'Zorvik — загрузка системы';

// Labels in a smaller size than the values, in the same weight.
const LABEL_SCALE = 0.82;

// The title painted in one actor: each run with Pango in its style and colour, labels in the
// secondary colour, each value in a slot as wide as the widest value so that the title keeps
// its width while the figures change. A new title sets the text of the runs whose text
// changed and repaints once, at the next frame; the size is asked for again only when the
// width changed (other labels, more or fewer runs, another font).
const ZorvikTitle = GObject.registerClass(
class ZorvikTitle extends St.DrawingArea {
    _init() {
        super._init({style_class: 'zorvik-title', y_align: Clutter.ActorAlign.CENTER});
        // The runs shown, as (text, role) pairs, and one Pango layout for each.
        this.runs = [];
        this._layouts = [];
        // Fonts, colours and the value slot's width, from the theme once on stage.
        this._style = null;
        this._width = 0;
        this._height = 0;
        this.connect('style-changed', () => this._restyle());
        this.connect('repaint', () => this._paint());
    }

    setRuns(runs) {
        const before = this.runs;
        this.runs = runs.map(([text, role]) => [text, role]);
        this._layouts.length = Math.min(this._layouts.length, runs.length);
        if (!this._style && !this._readStyle())
            return;
        let changed = before.length !== runs.length;
        runs.forEach(([text, role], i) => {
            const [oldText, oldRole] = before[i] ?? [null, null];
            if (!this._layouts[i] || isLabel(oldRole) !== isLabel(role))
                this._layouts[i] = this._newLayout(role, text);
            else if (oldText !== text)
                this._layouts[i].set_text(text, -1);
            else if (oldRole === role)
                return;
            changed = true;
        });
        if (changed)
            this._measure();
    }

    vfunc_get_preferred_width(_forHeight) {
        return [this._width, this._width];
    }

    vfunc_get_preferred_height(_forWidth) {
        return [this._height, this._height];
    }

    _restyle() {
        this._style = null;
        this._layouts = [];
        if (!this._readStyle())
            return;
        this.runs.forEach(([text, role], i) => {
            this._layouts[i] = this._newLayout(role, text);
        });
        this._measure(true);
    }

    // The fonts and colours of the theme: the top bar's font in the title's weight (labels
    // smaller, values with tabular digits), its text colour, labels in it at 60 %, and the
    // orange and red of the stylesheet.
    _readStyle() {
        if (!this.get_stage())
            return false;
        const node = this.get_theme_node();
        const valueFont = node.get_font().copy();
        const labelFont = valueFont.copy();
        const size = Math.round(valueFont.get_size() * LABEL_SCALE);
        if (valueFont.get_size_is_absolute())
            labelFont.set_absolute_size(size);
        else
            labelFont.set_size(size);
        const rgba = colour => [colour.red / 255, colour.green / 255, colour.blue / 255,
            colour.alpha / 255];
        const text = rgba(node.get_foreground_color());
        const lookup = (name, fallback) => {
            const [found, colour] = node.lookup_color(name, false);
            return found ? rgba(colour) : fallback;
        };
        this._style = {
            labelFont,
            valueFont,
            colours: {
                secondary: [...text.slice(0, 3), text[3] * SECONDARY_OPACITY / 255],
                primary: text,
                orange: lookup('-zorvik-orange', text),
                red: lookup('-zorvik-red', text),
            },
            slot: 0,
        };
        this._style.slot = this._extents(this._newLayout('primary', WIDEST_VALUE)).width;
        return true;
    }

    _newLayout(role, text) {
        const layout = this.create_pango_layout(text);
        if (isLabel(role)) {
            layout.set_font_description(this._style.labelFont);
        } else {
            layout.set_font_description(this._style.valueFont);
            const attributes = new Pango.AttrList();
            attributes.insert(Pango.attr_font_features_new('tnum'));
            layout.set_attributes(attributes);
        }
        return layout;
    }

    _extents(layout) {
        const [, logical] = layout.get_pixel_extents();
        return logical;
    }

    // Where each run goes; a new size is asked for only when it changed.
    _measure(force = false) {
        let x = 0, height = 0;
        this._places = this.runs.map(([text, role], i) => {
            const extents = this._extents(this._layouts[i]);
            const inSlot = !isLabel(role) && text.trim() !== '';
            const place = {x, width: inSlot ? Math.max(this._style.slot, extents.width) : extents.width,
                height: extents.height};
            x += place.width;
            height = Math.max(height, extents.height);
            return place;
        });
        if (force || x !== this._width || height !== this._height) {
            this._width = x;
            this._height = height;
            this.queue_relayout();
        }
        this.queue_repaint();
    }

    // Each run at its place, its bottom on the title's bottom.
    _paint() {
        if (!this._style || !this._places)
            return;
        const cr = this.get_context();
        const [, height] = this.get_surface_size();
        this.runs.forEach(([, role], i) => {
            const place = this._places[i];
            cr.setSourceRGBA(...this._style.colours[role]);
            cr.moveTo(place.x, height - place.height);
            PangoCairo.show_layout(cr, this._layouts[i]);
        });
        cr.$dispose();
    }
});

function isLabel(role) {
    return role === 'secondary';
}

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
        this._pending = null;
        this._holdTitle = 0;
        this._shownAt = -Infinity;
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
        if (this._holdTitle) {
            GLib.source_remove(this._holdTitle);
            this._holdTitle = 0;
        }
        this._pending = null;
        this._button?.destroy();
        this._button = null;
        this._owner = null;
        this._pid = 0;
    }

    // A title from the bus: shown at once unless one was shown less than an interval ago;
    // then the latest is shown when the interval ends. (No timer runs after a title shown at
    // once: at a title a second the shell is woken for the title only.)
    _show(parameters) {
        const runs = titleRuns(parameters);
        if (!runs)
            return;
        this._pending = runs;
        if (this._holdTitle)
            return;
        const wait = this._shownAt + TITLE_INTERVAL_MS * 1000 - GLib.get_monotonic_time();
        if (wait > 0) {
            this._holdTitle = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.ceil(wait / 1000),
                () => this._showPending());
        } else {
            this._showPending();
        }
    }

    _showPending() {
        this._holdTitle = 0;
        this._button?.showTitle(this._pending);
        this._pending = null;
        this._shownAt = GLib.get_monotonic_time();
        return GLib.SOURCE_REMOVE;
    }

    // An asynchronous call to the application; errors (it just quit, or its reply is not of
    // `replyType`) are not shown.
    _call(method, parameters = null, onReply = null, replyType = null) {
        const owner = this._owner;
        if (!owner)
            return;
        this._bus.call(owner, ZORVIK_PATH, ZORVIK_INTERFACE, method, parameters, replyType,
            Gio.DBusCallFlags.NO_AUTO_START, -1, null, (bus, result) => {
                try {
                    const reply = bus.call_finish(result);
                    if (onReply && this._owner === owner)
                        onReply(reply);
                } catch (_error) {
                }
            });
    }
}
