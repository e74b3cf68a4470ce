// The GNOME Shell extension's body (presenters/gnome-shell/presence.js) run by gjs outside the
// shell, on stand-ins for the shell's objects: what it takes from the bus, how often it shows a
// title, and that disable() leaves no handler connected.
// Usage: gjs PresenceTest.js PATH/TO/presence.js
const {GLib} = imports.gi;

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
    GObject: {registerClass: klass => klass},
    PanelMenu,
    PopupMenu: {PopupSeparatorMenuItem: Actor},
    St: {BoxLayout: Actor, Label: Actor},
    Clutter: {ActorAlign: {CENTER: 0, END: 1}, EventType: {}},
    Gio,
    GLib,
    Meta: {WindowClientType: {WAYLAND, X11}},
    Main,
    global: {display: new Signals()},
};

const [path] = ARGV;
const [, contents] = GLib.file_get_contents(path);
const body = new TextDecoder().decode(contents);
const {ZorvikPresence, titleRuns} = new Function(...Object.keys(shell),
    `${body}\nreturn {ZorvikPresence, titleRuns};`)(...Object.values(shell));

function title(runs) {
    return new GLib.Variant('(a(ss))', [runs]);
}
// The application's title: 11 runs.
const good = title([['CPU ', 'secondary'], ['12%', 'primary'], ['   ', 'primary'],
    ['GPU ', 'secondary'], ['80%', 'orange'], ['   ', 'primary'], ['ОЗУ ', 'secondary'],
    ['95%', 'red'], ['   ', 'primary'], ['SSD ', 'secondary'], ['63%', 'primary']]);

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
const shown = () => button._labels.map(label => label.text).join('');

// Hostile signals show nothing and make no labels.
send(new GLib.Variant('(s)', ['x'.repeat(10000)]));
send(title(many(1000)));
send(title([['1%', 'purple']]));
check(button._labels.length === 0 && !button.visible, `nothing shown from hostile signals (${
    button._labels.length} labels)`);

// A title is shown at once; a burst after it is shown as its last title, a quarter second on.
send(good);
check(shown() === "CPU 12%   GPU 80%   ОЗУ 95%   SSD 63%" && button.visible,
    `shown: ${shown().slice(0, 80)}`);
check(button._labels[7].style_class === 'zorvik-value zorvik-red', 'the red value is red');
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
