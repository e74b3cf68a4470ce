// The GNOME Shell extension's body (presenters/gnome-shell/presence.js) run by gjs outside the
// shell, on stand-ins for the shell's objects: what it takes from the bus, how often it shows a
// title, how it paints one (fonts, colours, places) and what a new title costs the shell, and
// that disable() leaves no handler connected.
// Usage: gjs PresenceTest.js PATH/TO/common/title.js PATH/TO/presence.js
const {GdkPixbuf, GLib, Pango, PangoCairo} = imports.gi;
const Cairo = imports.cairo;

let failures = 0;
function check(condition, what) {
    if (!condition) {
        printerr(`FAIL: ${what}`);
        failures++;
    }
}

// An object with signals, counting the handlers connected to it.
class Signals {
    constructor() {
        this.handlers = new Map();
        this.nextId = 1;
    }

    connect(name, callback) {
        const id = this.nextId++;
        this.handlers.set(id, [name, callback]);
        return id;
    }

    disconnect(id) {
        if (!this.handlers.delete(id))
            throw new Error(`no handler ${id} to disconnect`);
    }

    emit(name, ...args) {
        for (const [handlerName, callback] of [...this.handlers.values()]) {
            if (handlerName === name)
                callback(this, ...args);
        }
    }
}

const WAYLAND = 0, X11 = 1;
class FakeWindow extends Signals {
    constructor(type) {
        super();
        this.type = type;
    }

    get_client_type() {
        return this.type;
    }

    get_pid() {
        return 0;
    }

    get_title() {
        return 'other';
    }
}

class Actor {
    constructor(properties = {}) {
        Object.assign(this, properties);
        this.children = [];
        this.visible = true;
    }

    add_child(child) {
        this.children.push(child);
    }

    destroy() {
        this.destroyed = true;
    }

    get_preferred_width() {
        return [30, 30];
    }

    get_stage() {
        return {};
    }
}

// The shell's drawing area, painting into an image of its size; the theme gives white text
// and the stylesheet's orange and red. Relayouts and repaints asked for are counted.
const TEXT = {red: 255, green: 255, blue: 255, alpha: 255};
// The panel's text colour (white: a dark panel; a light panel's is dark).
let themeText = TEXT;
const THEME_COLOURS = {'-zorvik-orange': {red: 255, green: 159, blue: 10, alpha: 255},
    '-zorvik-red': {red: 255, green: 69, blue: 58, alpha: 255},
    '-zorvik-orange-light': {red: 255, green: 149, blue: 0, alpha: 255},
    '-zorvik-red-light': {red: 255, green: 59, blue: 48, alpha: 255}};
const fontMap = PangoCairo.FontMap.get_default();
class DrawingArea extends Actor {
    constructor(...args) {
        super();
        this.signals = new Signals();
        this.relayouts = 0;
        this.repaints = 0;
        this._init(...args);
    }

    _init(properties) {
        Object.assign(this, properties);
    }

    connect(name, callback) {
        return this.signals.connect(name, callback);
    }

    queue_relayout() {
        this.relayouts++;
    }

    queue_repaint() {
        this.repaints++;
    }

    get_theme_node() {
        return {
            get_font: () => Pango.FontDescription.from_string('Sans Bold 11'),
            get_foreground_color: () => themeText,
            lookup_color: name => name in THEME_COLOURS ? [true, THEME_COLOURS[name]] : [false, null],
        };
    }

    create_pango_layout(text) {
        const layout = Pango.Layout.new(fontMap.create_context());
        layout.set_text(text, -1);
        return layout;
    }

    // Paints into a new image: [width, height, RGBA pixels, not premultiplied].
    paint() {
        const [width] = this.vfunc_get_preferred_width(-1);
        const [height] = this.vfunc_get_preferred_height(-1);
        this.surface = new Cairo.ImageSurface(Cairo.Format.ARGB32, width, height);
        this.signals.emit('repaint');
        const [fd, file] = GLib.file_open_tmp('zorvik-title-XXXXXX.png');
        GLib.close(fd);
        this.surface.writeToPNG(file);
        const pixbuf = GdkPixbuf.Pixbuf.new_from_file(file);
        GLib.unlink(file);
        return {width, height, pixbuf, pixels: pixbuf.get_pixels(), stride: pixbuf.get_rowstride()};
    }

    get_context() {
        return new Cairo.Context(this.surface);
    }

    get_surface_size() {
        return [this.surface.getWidth(), this.surface.getHeight()];
    }
}

// The session bus as the extension uses it: calls and subscriptions are recorded.
const bus = {
    calls: [],
    subscriptions: new Map(),
    nextId: 1,
    call(name, path, iface, method, parameters, replyType, flags, timeout, cancellable, done) {
        this.calls.push({method, parameters, replyType, done});
    },
    call_finish() {
        throw new Error('no reply in this test');
    },
    signal_subscribe(sender, iface, member, path, arg0, flags, callback) {
        const id = this.nextId++;
        this.subscriptions.set(id, {sender, member, callback});
        return id;
    },
    signal_unsubscribe(id) {
        if (!this.subscriptions.delete(id))
            throw new Error(`no subscription ${id}`);
    },
};
const watches = {active: new Map(), nextId: 1};
const Gio = {
    DBus: {session: bus},
    BusType: {SESSION: 0},
    BusNameWatcherFlags: {NONE: 0},
    DBusSignalFlags: {NONE: 0},
    DBusCallFlags: {NONE: 0, NO_AUTO_START: 1},
    bus_watch_name(type, name, flags, appeared, vanished) {
        const id = watches.nextId++;
        watches.active.set(id, {appeared, vanished});
        return id;
    },
    bus_unwatch_name(id) {
        if (!watches.active.delete(id))
            throw new Error(`no watch ${id}`);
    },
};
const statusArea = {};
const Main = {
    panel: {
        addToStatusArea(role, button) {
            statusArea[role] = button;
        },
    },
};
const PanelMenu = {
    Button: class extends Actor {
        constructor(...args) {
            super();
            this._init(...args);
        }

        _init() {
            this.menu = {isOpen: false, addAction() {}, addMenuItem() {}, toggle() {}, close() {}};
        }
    },
};
const shell = {
    GObject: {registerClass: (...klass) => klass.pop()},
    PanelMenu,
    PopupMenu: {PopupSeparatorMenuItem: Actor},
    St: {BoxLayout: Actor, Label: Actor, DrawingArea},
    Clutter: {ActorAlign: {CENTER: 0, END: 1}, EventType: {}},
    Gio,
    GLib,
    Pango,
    PangoCairo,
    Meta: {WindowClientType: {WAYLAND, X11}},
    Main,
    global: {display: new Signals()},
};

// The shared title first, then the extension's body, as the build joins them.
const body = ARGV.map(path => new TextDecoder().decode(GLib.file_get_contents(path)[1])).join('\n');
const {ZorvikPresence, ZorvikTitle, titleRuns} = new Function(...Object.keys(shell),
    `${body}\nreturn {ZorvikPresence, ZorvikTitle, titleRuns};`)(...Object.values(shell));

function title(runs) {
    return new GLib.Variant('(a(ss))', [runs]);
}
// The application's title: 11 runs.
const goodRuns = [['CPU ', 'secondary'], ['12%', 'primary'], ['   ', 'primary'],
    ['GPU ', 'secondary'], ['80%', 'orange'], ['   ', 'primary'], ['ОЗУ ', 'secondary'],
    ['95%', 'red'], ['   ', 'primary'], ['SSD ', 'secondary'], ['63%', 'primary']];
const good = title(goodRuns);

// ---- What is accepted ------------------------------------------------------------------------
const many = n => Array.from({length: n}, () => ['1%', 'primary']);
const cases = [
    ['the application\'s title', good, 11],
    ['no runs', title([]), 0],
    ['16 runs', title(many(16)), 16],
    ['17 runs', title(many(17)), null],
    ['32 characters', title([['я'.repeat(32), 'primary']]), 1],
    ['33 characters', title([['я'.repeat(33), 'primary']]), null],
    ['an unknown role', title([['1%', 'purple']]), null],
    ['a role naming a style class', title([['1%', 'red zorvik-label']]), null],
    ['a string for the runs', new GLib.Variant('(s)', ['CPU 12%']), null],
    ['runs of three strings', new GLib.Variant('(a(sss))', [[['a', 'primary', 'x']]]), null],
    ['one more argument', new GLib.Variant('(a(ss)s)', [[['a', 'primary']], 'x']), null],
    ['the runs unwrapped', new GLib.Variant('a(ss)', [['a', 'primary']]), null],
    ['a run with a line break', title([['CPU\n', 'secondary'], ['12%', 'primary']]), 1],
    ['runs with controls', title([['\x1b[2J', 'primary'], ['1\u0085', 'red'], ['\x7f', 'red'],
        ['\u202e%21', 'primary'], ['\u2028', 'primary'], ['12%', 'primary']]), 1],
    ['no value', null, null],
    ['a plain string', 'CPU', null],
];
for (const [what, value, expected] of cases) {
    const runs = titleRuns(value);
    check(expected === null ? runs === null : runs?.length === expected,
        `${what}: ${JSON.stringify(runs)?.slice(0, 80)}`);
}
// Texts read back as they were sent, whatever they hold; the application's title (and any
// other without quotes both ways, backslashes or unprintable characters) without unpacking its
// runs one by one.
const deepUnpack = GLib.Variant.prototype.deepUnpack;
let unpacked = 0;
GLib.Variant.prototype.deepUnpack = function (...args) {
    unpacked++;
    return deepUnpack.apply(this, args);
};
const exact = [
    ['the application\'s title', goodRuns, false],
    ['an apostrophe', [['it\'s', 'primary'], ['1%', 'red']], false],
    ['double quotes', [['"12%"', 'orange']], false],
    ['both quotes', [['it\'s "12%"', 'primary']], true],
    ['a backslash', [['C:\\', 'secondary'], ['\\u0041', 'primary']], true],
    ['a printed run inside a text', [["1%'), ('x", 'primary'], ['2%\', \'red\')]', 'red']], false],
    ['an empty text', [['', 'primary'], ['5%', 'primary']], false],
    ['16 runs of 32 characters', Array.from({length: 16}, (_, i) => [`${i}`.padEnd(32, 'ж'), 'red']), false],
];
for (const [what, runs, oneByOne] of exact) {
    unpacked = 0;
    const read = titleRuns(title(runs));
    check(JSON.stringify(read) === JSON.stringify(runs) && (unpacked > 0) === oneByOne,
        `${what}: read ${JSON.stringify(read)?.slice(0, 80)}, ${unpacked ? '' : 'not '}unpacked one by one`);
}
GLib.Variant.prototype.deepUnpack = deepUnpack;

// ---- The title's paint ------------------------------------------------------------------
const runsOf = value => value.deepUnpack()[0];
const area = new ZorvikTitle();
area.setRuns(runsOf(good));
// The most opaque pixel in a run's columns, as [red, green, blue, alpha].
function strongest(image, place) {
    let best = [0, 0, 0, 0];
    for (let y = 0; y < image.height; y++) {
        for (let x = place.x; x < place.x + place.width; x++) {
            const at = y * image.stride + x * 4;
            if (image.pixels[at + 3] > best[3])
                best = [...image.pixels.slice(at, at + 4)];
        }
    }
    return best;
}
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);
// Each run of a title painted in its role's colour (`painted`), blanks not at all.
function checkPaint(title, image, painted, where) {
    runsOf(good).forEach(([text, role], i) => {
        const pixel = strongest(image, title._places[i]);
        const expected = text.trim() ? painted[role] : [0, 0, 0, 0];
        check(near(pixel, expected), `${where}run ${i} "${text}" (${role}) painted ${pixel}, not ${expected}`);
    });
}
const image = area.paint();
checkPaint(area, image, {secondary: [255, 255, 255, 153], primary: [255, 255, 255, 255],
    orange: [255, 159, 10, 255], red: [255, 69, 58, 255]}, '');
// On a light panel (dark text): the text's colour, and the light look's orange and red.
themeText = {red: 20, green: 20, blue: 20, alpha: 255};
const onLight = new ZorvikTitle();
onLight.setRuns(runsOf(good));
checkPaint(onLight, onLight.paint(), {secondary: [20, 20, 20, 153], primary: [20, 20, 20, 255],
    orange: [255, 149, 0, 255], red: [255, 59, 48, 255]}, 'on a light panel ');
themeText = TEXT;
const places = area._places;
const valueWidths = [1, 4, 7, 10].map(i => places[i].width);
const widest = area._newLayout('primary', '100%').get_pixel_extents()[1].width;
check(valueWidths.every(w => w === widest), `values in slots as wide as "100%" (${widest}): ${valueWidths}`);
check(places.every((p, i) => i === 0 || p.x === places[i - 1].x + places[i - 1].width) &&
    image.width === places[10].x + places[10].width, 'runs side by side, the title as wide as they are');
check(places[0].height < places[1].height && image.height === places[1].height,
    `labels smaller than values (${places[0].height} and ${places[1].height} px high)`);

// ---- What a new title costs: text set and measured only where it changed, a size asked for
// only when the width changed, one repaint per title -------------------------------------
const sets = [], measured = [];
area._layouts.forEach((layout, i) => {
    const setText = layout.set_text.bind(layout);
    layout.set_text = (...args) => {
        sets.push(i);
        setText(...args);
    };
    const extents = layout.get_pixel_extents.bind(layout);
    layout.get_pixel_extents = () => {
        measured.push(i);
        return extents();
    };
});
const withValues = values => runsOf(good).map(([text, role], i) =>
    [1, 4, 7, 10].includes(i) ? [values[(i - 1) / 3], role] : [text, role]);
const costs = [
    ['the same title', runsOf(good), [], 0, 0],
    ['new figures, one digit more or less', withValues(['5%', '100%', '—', '63%']), [1, 4, 7], 0, 1],
    ['new colours only', withValues(['5%', '100%', '—', '63%']).map(([text, role]) =>
        [text, role === 'red' ? 'orange' : role]), [], 0, 1],
    ['another label', [['ЦП ', 'secondary'], ...withValues(['5%', '100%', '—', '63%']).slice(1)],
        [0], 1, 1],
    ['fewer runs', runsOf(good).slice(0, 5), [0, 1, 4], 1, 1],
];
for (const [what, runs, texts, relayouts, repaints] of costs) {
    const [relayoutsBefore, repaintsBefore] = [area.relayouts, area.repaints];
    sets.length = 0;
    measured.length = 0;
    area.setRuns(runs);
    const sorted = list => JSON.stringify([...list].sort());
    check(sorted(sets) === sorted(texts) && sorted(measured) === sorted(texts) &&
        area.relayouts - relayoutsBefore === relayouts && area.repaints - repaintsBefore === repaints,
    `${what}: texts set in runs [${sets}], measured [${measured}], ${area.relayouts - relayoutsBefore
    } relayout(s), ${area.repaints - repaintsBefore} repaint(s); expected [${texts}] set and measured, ${
        relayouts}, ${repaints}`);
}
check(area._layouts.map(layout => layout.get_text()).join('') === 'CPU 12%   GPU 80%' &&
    area.paint().width === places[4].x + places[4].width, 'a shorter title paints the runs left');

// ---- Enabled, with the application on the bus --------------------------------------------
const presence = new ZorvikPresence();
presence.enable();
check(shell.global.display.handlers.size === 1, 'enable() connects window-created');
check(watches.active.size === 1, 'enable() watches the name');
[...watches.active.values()][0].appeared(null, 'example.zorvik.Zorvik', ':1.5');
const button = statusArea.zorvik;
check(button && !button.visible, 'a hidden button until a title comes');
const getTitle = bus.calls.find(c => c.method === 'GetTitle');
check(getTitle?.replyType?.dup_string() === '(a(ss))', 'GetTitle asks for a reply of type (a(ss))');
const [subscription] = [...bus.subscriptions.values()];
check(subscription?.sender === ':1.5' && subscription?.member === 'TitleChanged',
    'TitleChanged is followed from the application only');
const send = value => subscription.callback(bus, ':1.5', '/example/zorvik/Zorvik',
    'example.zorvik.Zorvik1', 'TitleChanged', value);
// What the title paints: the text of each run's layout.
const shown = () => button._title._layouts.map(layout => layout.get_text()).join('');

// Hostile signals show nothing and make no labels.
send(new GLib.Variant('(s)', ['x'.repeat(10000)]));
send(title(many(1000)));
send(title([['1%', 'purple']]));
check(button._title.runs.length === 0 && !button.visible, `nothing shown from hostile signals (${
    button._title.runs.length} runs)`);

// A title is shown at once; a burst after it is shown as its last title, a quarter second on.
send(good);
check(shown() === "CPU 12%   GPU 80%   ОЗУ 95%   SSD 63%" && button.visible,
    `shown: ${shown().slice(0, 80)}`);
check(button._title.runs[7][1] === 'red', 'the red value is red');
check(button.accessible_name === 'Zorvik — загрузка системы: CPU 12%, GPU 80%, ОЗУ 95%, SSD 63%',
    `the accessible name: ${button.accessible_name}`);
let count = 0;
const showTitle = button.showTitle.bind(button);
button.showTitle = runs => {
    count++;
    showTitle(runs);
};
for (let i = 0; i < 100; i++)
    send(title([['CPU ', 'secondary'], [`${i}%`, 'primary']]));
check(count === 0, `a burst right after a title waits (${count} shown)`);
const context = GLib.MainContext.default();
function runFor(ms) {
    const until = GLib.get_monotonic_time() + ms * 1000;
    while (GLib.get_monotonic_time() < until)
        context.iteration(false);
}
runFor(400);
check(count === 1 && shown() === 'CPU 99%', `the burst's last title, once: ${count}, ${shown()}`);
runFor(300);
send(good);
check(count === 2, 'a title after a quiet interval is shown at once');

// Windows: a handler on each Wayland window until it is shown or unmanaged.
const windows = [new FakeWindow(WAYLAND), new FakeWindow(WAYLAND), new FakeWindow(WAYLAND),
    new FakeWindow(X11)];
for (const window of windows)
    shell.global.display.emit('window-created', window);
check(windows.slice(0, 3).every(w => w.handlers.size === 2), 'Wayland windows are watched');
check(windows[3].handlers.size === 0, 'X11 windows are not');
windows[0].emit('shown');
windows[1].emit('unmanaged');
check(windows[0].handlers.size === 0 && windows[1].handlers.size === 0,
    'a shown or unmanaged window is watched no more');

// disable() with a window not yet shown and a title held back: nothing stays connected.
send(title([['CPU ', 'secondary'], ['1%', 'primary']]));
presence.disable();
check(windows[2].handlers.size === 0, 'disable() disconnects the window not yet shown');
check(shell.global.display.handlers.size === 0, 'disable() disconnects window-created');
check(bus.subscriptions.size === 0, 'disable() unsubscribes TitleChanged');
check(watches.active.size === 0, 'disable() stops watching the name');
check(button.destroyed, 'disable() destroys the button');
check(bus.calls.some(c => c.method === 'UnregisterPresenter'), 'disable() unregisters');
const before = count;
runFor(400);
check(count === before, 'no title is shown after disable()');

if (failures > 0) {
    printerr(`${failures} check(s) failed`);
    imports.system.exit(1);
}
print('all extension checks passed');
