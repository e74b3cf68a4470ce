# Sourced by the Plasma widget's tests: plasmashell's own script interface, for readbacks (what
# its panels hold, where), and our widget ($id) among them.

# plasma SCRIPT: what the script prints.
plasma() {
  local reply
  reply=$(gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
    --method org.kde.PlasmaShell.evaluateScript "$1") || return 1
  reply=${reply#"('"}; reply=${reply%"',)"}
  echo "$reply"
}
# "TYPE X W" of each widget of the panels, in containment coordinates.
widgets() {
  plasma "panels().forEach(function (p) { p.widgets().forEach(function (w) {
    var g = w.geometry || {x: -1, width: 0}; print(w.type + ' ' + Math.round(g.x) + ' ' + Math.round(g.width) + ';'); }); });" |
    tr ';' '\n' | sed 's/^ *//; /^$/d'
}
ours_count() { plasma "var n = 0; panels().forEach(function (p) { n += p.widgets('$id').length; }); print(n);"; }
ours_are() { [ "$(ours_count)" = "$1" ]; }
has_tray() { widgets | grep -q '^org.kde.plasma.systemtray '; }
