// The title as every panel widget of ours draws it: the application's bus names, what a
// title from the bus may hold, and the title's drawing in the panel's font and colours.
// Included into each widget's entry file (GNOME Shell's extension, Cinnamon's applet),
// which imports Clutter, Gio, GLib, GObject, Pango, PangoCairo and St before it.

const ZORVIK_NAME = 'example.zorvik.Zorvik';
const ZORVIK_PATH = '/example/zorvik/Zorvik';
const ZORVIK_INTERFACE = 'example.zorvik.Zorvik1';
// The widest value a slot must hold: three tabular digits and the percent sign.
const WIDEST_VALUE = '100%';
// Labels in the secondary colour: the panel's text colour at 60 %.
const SECONDARY_OPACITY = 153;
// What a title from the bus may hold: at most 16 runs of at most 32 characters, each with one
// of the known colour roles. Anything else is ignored and the shown title stays.
const MAX_RUNS = 16;
const MAX_RUN_LENGTH = 32;
const ROLES = ['secondary', 'primary', 'orange', 'red'];
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]/u;
// The application changes its title once a second: changes coming faster are shown at most
// every quarter second, the last of a burst at the end of it.
const TITLE_INTERVAL_MS = 250;

// One run of an array of (ss) in the array's printed form, followed by the next run's
// separator or the array's end.
const PRINTED_RUN = new RegExp(`\\((?:'([^']*)'|"([^"]*)"), '(${ROLES.join('|')})'\\)(, |\\]$)`, 'y');

// The runs of an array of (ss) read from its printed form, or null when that form is not the
// plain one. Printed, a string stands between single quotes as it is (between double quotes
// when it holds a single quote); anything else in it (a backslash, both quotes, a character
// that is not printable) is escaped with a backslash. A print without one is read here in one
// call to GLib; unpacking the runs one by one takes some sixty, ten times as long.
function printedRuns(array) {
    const printed = array.print(false);
    if (printed[0] !== '[' || printed.includes('\\'))
        return null;
    const runs = [];
    PRINTED_RUN.lastIndex = 1;
    for (;;) {
        const run = PRINTED_RUN.exec(printed);
        if (!run)
            return null;
        runs.push([run[1] ?? run[2], run[3]]);
        if (run[4] !== ', ')
            return runs;
    }
}

// The runs of a title as (text, role) pairs from a value of type (a(ss)), or null when the
// value is of another type or out of bounds.
function titleRuns(parameters) {
    if (!(parameters instanceof GLib.Variant) || parameters.get_type_string() !== '(a(ss))')
        return null;
    const array = parameters.get_child_value(0);
    if (array.n_children() > MAX_RUNS)
        return null;
    const runs = printedRuns(array) ?? array.deepUnpack();
    const valid = runs.every(([text, role]) =>
        [...text].length <= MAX_RUN_LENGTH && ROLES.includes(role));
    // A run holding a control, a line break or a reordering mark is left out.
    return valid ? runs.filter(([text]) => !CONTROLS.test(text)) : null;
}

// Shows the titles from the bus through `show(runs)`: at once unless one was shown less than
// an interval ago; then the latest is shown when the interval ends. (No timer runs after a
// title shown at once: at a title a second the panel is woken for the title only.)
class TitlePace {
    constructor(show) {
        this._show = show;
        this._pending = null;
        this._hold = 0;
        this._shownAt = -Infinity;
    }

    // A title from the bus, of any type: one out of bounds is ignored.
    offer(parameters) {
        const runs = titleRuns(parameters);
        if (!runs)
            return;
        this._pending = runs;
        if (this._hold)
            return;
        const wait = this._shownAt + TITLE_INTERVAL_MS * 1000 - GLib.get_monotonic_time();
        if (wait > 0) {
            this._hold = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.ceil(wait / 1000),
                () => this._showPending());
        } else {
            this._showPending();
        }
    }

    // Drops a title waiting for its turn.
    stop() {
        if (this._hold) {
            GLib.source_remove(this._hold);
            this._hold = 0;
        }
        this._pending = null;
    }

    _showPending() {
        this._hold = 0;
        const runs = this._pending;
        this._pending = null;
        this._shownAt = GLib.get_monotonic_time();
        this._show(runs);
        return GLib.SOURCE_REMOVE;
    }
}

// An asynchronous call to the application at `owner`; `onReply` gets the reply. Errors (it
// just quit, or its reply is not of `replyType`) are not shown.
function callZorvik(bus, owner, method, parameters, replyType, onReply) {
    bus.call(owner, ZORVIK_PATH, ZORVIK_INTERFACE, method, parameters, replyType,
        Gio.DBusCallFlags.NO_AUTO_START, -1, null, (_bus, result) => {
            try {
                const reply = bus.call_finish(result);
                if (onReply)
                    onReply(reply);
            } catch (_error) {
            }
        });
}

// What screen readers read for the title, followed by its figures.
const ACCESSIBLE_NAME = 'Zorvik — загрузка системы';

// Labels in a smaller size than the values, in the same weight.
const LABEL_SCALE = 0.82;

// The title painted in one actor: each run with Pango in its style and colour, labels in the
// secondary colour, each value in a slot as wide as the widest value so that the title keeps
// its width while the figures change. A new title sets the text of the runs whose text
// changed, measures those runs only, and repaints once, at the next frame; the size is asked
// for again only when the width changed (other labels, more or fewer runs, another font).
// Blank runs take their place and are not painted.
// (A widget whose code the panel evaluates anew on each load names the type afresh each time
// in ZORVIK_TITLE_TYPE: a GType is registered once per process.)
const ZorvikTitle = GObject.registerClass(
typeof ZORVIK_TITLE_TYPE === 'string' ? {GTypeName: ZORVIK_TITLE_TYPE} : {},
class ZorvikTitle extends St.DrawingArea {
    _init() {
        super._init({style_class: 'zorvik-title', y_align: Clutter.ActorAlign.CENTER});
        // The runs shown, as (text, role) pairs, one Pango layout for each and its logical
        // extents (null until measured).
        this.runs = [];
        this._layouts = [];
        this._sizes = [];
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
        this._sizes.length = this._layouts.length;
        if (!this._style && !this._readStyle())
            return;
        let changed = before.length !== runs.length;
        runs.forEach(([text, role], i) => {
            const [oldText, oldRole] = before[i] ?? [null, null];
            if (this._layouts[i] && oldText === text && oldRole === role)
                return;
            changed = true;
            if (!this._layouts[i] || isLabel(oldRole) !== isLabel(role))
                this._layouts[i] = this._newLayout(role, text);
            else if (oldText !== text)
                this._layouts[i].set_text(text, -1);
            else
                return; // another colour only: the size stays
            this._sizes[i] = null;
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
        this._sizes = [];
        if (!this._readStyle())
            return;
        this.runs.forEach(([text, role], i) => {
            this._layouts[i] = this._newLayout(role, text);
        });
        this._measure(true);
    }

    // The fonts and colours of the theme: the panel's font in the title's weight (labels
    // smaller, values with tabular digits), its text colour, labels in it at 60 %, and the
    // orange and red of the stylesheet, its "-light" ones where the panel's text is dark (a
    // light panel).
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
        const lightPanel = 0.299 * text[0] + 0.587 * text[1] + 0.114 * text[2] < 0.5;
        const lookup = (name, fallback) => {
            const [found, colour] = node.lookup_color(name, false);
            const [foundLight, light] = lightPanel ? node.lookup_color(`${name}-light`, false) : [false];
            return foundLight ? rgba(light) : found ? rgba(colour) : fallback;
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

    // Where each run goes (runs not measured yet are measured); a new size is asked for only
    // when it changed.
    _measure(force = false) {
        let x = 0, height = 0;
        this._places = this.runs.map(([text, role], i) => {
            if (!this._sizes[i])
                this._sizes[i] = this._extents(this._layouts[i]);
            const extents = this._sizes[i];
            const blank = text.trim() === '';
            const inSlot = !isLabel(role) && !blank;
            const place = {x, width: inSlot ? Math.max(this._style.slot, extents.width) : extents.width,
                height: extents.height, blank};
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
            if (place.blank)
                return;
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
