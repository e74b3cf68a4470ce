// A stand-in for Zorvik on the session bus that sends the extension what a hostile or broken
// peer could: a title of the wrong type in its GetTitle reply, and, on the test's command,
// TitleChanged signals out of bounds or in a burst. The test drives it through its own
// interface, example.zorvik.Test, on the same object.
// Usage: gjs hostile-application.js
const {Gio, GLib} = imports.gi;

const PATH = '/example/zorvik/Zorvik';
const APP = 'example.zorvik.Zorvik1';
// GetTitle answers a string where runs belong; the rest answer nothing.
const node = Gio.DBusNodeInfo.new_for_xml(`<node>
  <interface name="${APP}">
    <method name="GetTitle"><arg type="s" direction="out"/></method>
    <method name="OpenPanel"><arg type="i"/><arg type="i"/><arg type="i"/><arg type="i"/></method>
    <method name="ShowSettings"/><method name="ShowAbout"/><method name="Quit"/>
    <method name="RegisterPresenter"/><method name="UnregisterPresenter"/>
  </interface>
  <interface name="example.zorvik.Test">
    <method name="SendTitle"><arg type="s" direction="in"/></method>
    <method name="SendHostile"/>
    <method name="SendBurst"><arg type="i" direction="in"/></method>
  </interface>
</node>`);

const runs = text => text.split(/(\s+)/).filter(part => part)
    .map(part => [part, /^\s+$/.test(part) || /%$/.test(part) ? 'primary' : 'secondary']);
const title = runs_ => new GLib.Variant('(a(ss))', [runs_]);

function emit(connection, value) {
    connection.emit_signal(null, PATH, APP, 'TitleChanged', value);
}

function call(connection, sender, path, iface, method, parameters, invocation) {
    switch (method) {
    case 'GetTitle':
        invocation.return_value(new GLib.Variant('(s)', ['x'.repeat(100000)]));
        return;
    case 'SendTitle':
        emit(connection, title(runs(parameters.deepUnpack()[0])));
        break;
    case 'SendHostile': {
        const many = Array.from({length: 5000}, (_, i) => [`${i}`, 'primary']);
        for (const value of [
            new GLib.Variant('(s)', ['CPU '.repeat(25000)]),
            title(many),
            title([['x'.repeat(100000), 'primary']]),
            title([['HOSTILE', 'red zorvik-label']]),
            title([['HOSTILE', 'purple']]),
            new GLib.Variant('(a(sss))', [[['HOSTILE', 'primary', 'x']]]),
            new GLib.Variant('(a(ss)s)', [[['HOSTILE', 'primary']], 'x']),
            new GLib.Variant('(ai)', [[1, 2, 3]]),
        ])
            emit(connection, value);
        break;
    }
    case 'SendBurst': {
        const [count] = parameters.deepUnpack();
        for (let i = 0; i < count; i++)
            emit(connection, title(runs(`CPU ${i}%`)));
        break;
    }
    }
    invocation.return_value(null);
}

const loop = new GLib.MainLoop(null, false);
Gio.bus_own_name(Gio.BusType.SESSION, 'example.zorvik.Zorvik', Gio.BusNameOwnerFlags.NONE,
    connection => {
        for (const info of node.interfaces)
            connection.register_object(PATH, info, call, null, null);
    },
    () => print('ready'),
    () => loop.quit());
loop.run();
