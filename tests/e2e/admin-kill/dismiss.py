"""An authentication agent whose person presses Cancel, as a desktop's polkit dialog does.

Usage (as the user): dismiss.py COMMAND...

Starts COMMAND (it prints a line, then waits for one on stdin before it asks for
administrator rights), registers this agent with polkitd for it over the system bus, lets it
go on and answers the authentication with polkit's Cancelled error. Prints the action and
message the agent was shown ("agent:"), COMMAND's output ("command:") and its exit status.
"""
import subprocess
import sys

from gi.repository import Gio, GLib

AGENT_XML = """<node><interface name="org.freedesktop.PolicyKit1.AuthenticationAgent">
  <method name="BeginAuthentication">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{ss}" direction="in"/><arg type="s" direction="in"/>
    <arg type="a(sa{sv})" direction="in"/>
  </method>
  <method name="CancelAuthentication"><arg type="s" direction="in"/></method>
</interface></node>"""
PATH = "/example/zorvik/DismissingAgent"


def main():
    command = sys.argv[1:]
    target = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    first = target.stdout.readline()
    with open(f"/proc/{target.pid}/stat") as stat:
        start = int(stat.read().rsplit(")", 1)[1].split()[19])

    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM)
    shown = []

    def on_call(_conn, _sender, _path, _iface, method, params, invocation):
        if method == "BeginAuthentication":
            action, message = params.unpack()[:2]
            shown.append(f"{action}: {message}")
            invocation.return_dbus_error("org.freedesktop.PolicyKit1.Error.Cancelled",
                                         "Cancelled by the person")
        else:
            invocation.return_value(None)

    info = Gio.DBusNodeInfo.new_for_xml(AGENT_XML).interfaces[0]
    bus.register_object(PATH, info, on_call, None, None)
    subject = ("unix-process", {"pid": GLib.Variant("u", target.pid),
                                "start-time": GLib.Variant("t", start)})
    bus.call_sync("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                  "org.freedesktop.PolicyKit1.Authority", "RegisterAuthenticationAgent",
                  GLib.Variant("((sa{sv})ss)", (subject, "C", PATH)), None,
                  Gio.DBusCallFlags.NONE, 10000, None)

    target.stdin.write("\n")
    target.stdin.flush()
    loop = GLib.MainLoop()

    def ended():
        if target.poll() is None:
            return True
        loop.quit()
        return False

    GLib.timeout_add(100, ended)
    GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    rest = target.stdout.read()
    target.wait()
    for line in shown:
        print("agent:", line)
    for line in (first + rest).splitlines():
        print("command:", line)
    print("status:", target.returncode)


main()
