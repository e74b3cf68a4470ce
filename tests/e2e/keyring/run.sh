#!/usr/bin/env bash
# Another machine's credentials in the desktop's keyring: GNOME Keyring's daemon (its secrets
# component alone) on the test's private session bus, unlocked, and Debian's prometheus behind
# its own basic authentication (--web.config.file, a bcrypt hash) on loopback, scraping the node
# exporter.
# - `--list` with the password in the URL and no terminal: it works, asks nothing, and the
#   keyring holds nothing (secret-tool);
# - a wrong password: the server's refusal is printed;
# - no session bus (so no keyring), on a terminal: nobody is asked, the listing works, a line
#   says «Пароль не сохранён: нет связки ключей»;
# - the same `--list` on a terminal of the test's own, answered «д»: the keyring holds the
#   password under the address without credentials, with the user as an attribute;
# - `--title` with the address alone works from the keyring; so does the status item, whose
#   `ps -o args` and /proc cmdline show no secret, and whose autostart entry (launch at login
#   switched on in its settings window with the keyboard) starts the address alone;
# - the item started with the password in its URL: `ps -o args` shows the address alone;
# - the keyring locked: `--title` unlocks it through GNOME's prompter, answered on the display;
# - the keyring emptied, the address alone is refused by the server (so it was the keyring);
# - no default collection: keeping the password makes one through the new-keyring prompt;
# - the item given the password while the keyring lacks it: its autostart entry carries it
#   (mode 600) until «Сохранить в связке ключей» in the settings window (Tab, Space) keeps it in
#   the keyring, and the entry is rewritten with the address alone.
# - «Изменить…» there with a wrong password: kept, refused by the server, the figures read "—";
#   «Забыть»: the keyring holds nothing.
# E2E_SCREENSHOTS=DIR keeps the settings window and the keyring's prompts.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"
for tool in prometheus prometheus-node-exporter gnome-keyring-daemon secret-tool curl xdotool \
  gdbus; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/deps.sh e2e-keyring)"
done
PY=/usr/bin/python3  # Debian's own, with python3-bcrypt
"$PY" -c 'import bcrypt' 2>/dev/null || e2e_fail "python3-bcrypt is not installed"

e2e_session 1280x800x24

# The keyring, unlocked with a password of the test's, read from a file (never an argument).
"$PY" -c 'import secrets; print(secrets.token_hex(16), end="")' >"$E2E_DIR/keyring-password"
# (Started here rather than by e2e_start: a command put in the background reads /dev/null
# unless its own redirection says otherwise.)
setsid gnome-keyring-daemon --foreground --unlock --components=secrets \
  <"$E2E_DIR/keyring-password" >"$E2E_DIR/keyring.log" 2>&1 &
E2E_PIDS+=($!)
secrets_on_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets | grep -q true
}
expect_within 10 "the keyring on the session bus" secrets_on_bus
# The login collection, made from the password, unlocked: the default one.
login_unlocked() {
  gdbus call --session --dest org.freedesktop.secrets \
    --object-path /org/freedesktop/secrets/aliases/default \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked |
    grep -q false
}
expect_within 10 "the default collection, unlocked" login_unlocked

# The server's account: a password with characters a URL must encode.
USER_NAME=alice
SECRET_PART=$("$PY" -c 'import secrets; print(secrets.token_hex(8))')
PASSWORD="s3cr@t:$SECRET_PART"
ENCODED=$("$PY" -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.stdin.read(), safe=""))' \
  <<<"$PASSWORD" | sed 's/%0A$//')
read -r EXPORTER SERVER < <("$PY" -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
INSTANCE=127.0.0.1:$EXPORTER
URL=http://127.0.0.1:$SERVER
CREDENTIALED="http://$USER_NAME:$ENCODED@127.0.0.1:$SERVER"
WRONG="http://$USER_NAME:wrong@127.0.0.1:$SERVER"
printf '%s' "$PASSWORD" | "$PY" -c '
import sys, bcrypt
print("basic_auth_users:\n  '"$USER_NAME"': " + bcrypt.hashpw(sys.stdin.buffer.read(), bcrypt.gensalt(rounds=5)).decode())' \
  >"$E2E_DIR/web.yml"
cat >"$E2E_DIR/prom.yml" <<YML
global: {scrape_interval: 1s}
scrape_configs: [{job_name: node, static_configs: [{targets: ['$INSTANCE']}]}]
YML
e2e_node_exporter exporter "$INSTANCE"
e2e_start server prometheus --config.file="$E2E_DIR/prom.yml" --web.config.file="$E2E_DIR/web.yml" \
  --storage.tsdb.path="$E2E_DIR/tsdb" --web.listen-address="127.0.0.1:$SERVER"
# curl reads the account from a file of the test's, not from its arguments.
printf 'user = "%s:%s"\n' "$USER_NAME" "$PASSWORD" >"$E2E_DIR/curl.conf"
rates_in() {
  curl -sf -K "$E2E_DIR/curl.conf" "$URL/api/v1/query" --data-urlencode \
    "query=irate(node_cpu_seconds_total{instance=\"$INSTANCE\"}[1m])" | grep -q '"value"'
}
expect_within 30 "Prometheus scraped the exporter twice" rates_in
[ "$(curl -s -o /dev/null -w '%{http_code}' "$URL/api/v1/query?query=up")" = 401 ] ||
  e2e_fail "the server answers without the password"

kept() { secret-tool search --all application zorvik 2>&1 | grep -c '^\[' || true; }

# No terminal: the credentials work as given, nobody is asked, nothing is kept.
"$ZORVIK" --prometheus "$CREDENTIALED" --list </dev/null >"$E2E_DIR/list.txt" 2>"$E2E_DIR/list.err" ||
  e2e_fail "--list with the URL's password failed: $(cat "$E2E_DIR/list.err")"
grep -qx "$INSTANCE" "$E2E_DIR/list.txt" || e2e_fail "--list printed: $(cat "$E2E_DIR/list.txt")"
! grep -q 'Сохранить' "$E2E_DIR/list.err" || e2e_fail "asked without a terminal"
[ "$(kept)" = 0 ] || e2e_fail "something was kept without the user's consent"
e2e_note "no terminal: listed, nothing kept"

# A wrong password: the server's refusal.
if "$ZORVIK" --prometheus "$WRONG" --list </dev/null >/dev/null 2>"$E2E_DIR/wrong.err"; then
  e2e_fail "--list with a wrong password succeeded"
fi
grep -q 'Prometheus отказал в доступе (HTTP 401)' "$E2E_DIR/wrong.err" ||
  e2e_fail "a wrong password said: $(cat "$E2E_DIR/wrong.err")"
! grep -q wrong "$E2E_DIR/wrong.err" || e2e_fail "the password was printed"
e2e_note "wrong password: $(cat "$E2E_DIR/wrong.err")"

# No session bus, so no keyring, on a terminal: nobody is asked, the credentials work as given,
# and a line says the password is not kept.
mkdir -m 700 "$E2E_DIR/no-bus"
"$PY" "$here/answer.py" --no-question env -u DBUS_SESSION_BUS_ADDRESS \
  XDG_RUNTIME_DIR="$E2E_DIR/no-bus" "$ZORVIK" --prometheus "$CREDENTIALED" --list \
  >"$E2E_DIR/no-bus.txt" || e2e_fail "--list without a keyring failed: $(cat "$E2E_DIR/no-bus.txt")"
grep -q "^$INSTANCE" "$E2E_DIR/no-bus.txt" || e2e_fail "without a keyring: $(cat "$E2E_DIR/no-bus.txt")"
grep -q "Пароль не сохранён: нет связки ключей" "$E2E_DIR/no-bus.txt" ||
  e2e_fail "no line that the password is not kept: $(cat "$E2E_DIR/no-bus.txt")"
! grep -q 'Сохранить' "$E2E_DIR/no-bus.txt" || e2e_fail "asked with no keyring to keep it in"
[ "$(kept)" = 0 ] || e2e_fail "something was kept"
e2e_note "no keyring: $(grep 'Пароль' "$E2E_DIR/no-bus.txt")"

# On a terminal, answered yes: kept under the address, the user as an attribute.
"$PY" "$here/answer.py" '[д/Н]' д "$ZORVIK" --prometheus "$CREDENTIALED" --list \
  >"$E2E_DIR/tty.txt" || e2e_fail "--list on a terminal failed: $(cat "$E2E_DIR/tty.txt")"
grep -q "^$INSTANCE" "$E2E_DIR/tty.txt" || e2e_fail "--list on a terminal printed: $(cat "$E2E_DIR/tty.txt")"
grep -q "Пароль хранится в связке ключей" "$E2E_DIR/tty.txt" ||
  e2e_fail "no word that the password is kept: $(cat "$E2E_DIR/tty.txt")"
! grep -qF "$PASSWORD" "$E2E_DIR/tty.txt" || e2e_fail "the password was printed"
[ "$(secret-tool lookup application zorvik server "$URL")" = "$PASSWORD" ] ||
  e2e_fail "the keyring does not hold the password under $URL"
# (secret-tool writes the attributes on standard error.)
secret-tool search --all application zorvik server "$URL" >"$E2E_DIR/item.txt" 2>&1
grep -qx "attribute.user = $USER_NAME" "$E2E_DIR/item.txt" || e2e_fail "no user attribute"
grep -qx "attribute.kind = basic" "$E2E_DIR/item.txt" || e2e_fail "no kind attribute"
[ "$(kept)" = 1 ] || e2e_fail "the keyring holds $(kept) items for Zorvik"
e2e_note "terminal: kept as $(grep -c '^attribute' "$E2E_DIR/item.txt") attributes for $URL"

# The address alone: --title from the keyring.
title=$("$ZORVIK" --title --prometheus "$URL" --instance "$INSTANCE" </dev/null)
[[ $title =~ ^127\.0\.0\.1\ \ CPU\ [0-9]+%.*ОЗУ\ [0-9]+% ]] ||
  e2e_fail "--title with the address alone printed: $title"
e2e_note "--title from the keyring: $title"

# The status item with the address alone (the title strip: no tray in this session).
bus_name() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames | grep -o "example\.zorvik\.Zorvik\.m[0-9a-f]*"
}
app_title() {
  timeout 2 gdbus call --session --dest "$(bus_name)" --object-path /example/zorvik/Zorvik \
    --method example.zorvik.Zorvik1.GetTitle | grep -o "'[^']*'" | tr -d "'" |
    grep -v '^\(secondary\|primary\|orange\|red\)$' | tr -d '\n'
}
has_figures() { [[ $(app_title) =~ ^127\.0\.0\.1\ \ CPU\ [0-9]+% ]]; }
# However it is written (an Exec line doubles a URL's percent signs), the random part shows.
no_secret_in() { ! grep -qF -e "$SECRET_PART" -e "$USER_NAME:" <<<"$1"; }
e2e_start zorvik "$ZORVIK" --prometheus "$URL" --instance "$INSTANCE"
expect_within 10 "the item's bus name" bus_name
expect_within 10 "the item's figures from the keyring" has_figures
e2e_note "item title: $(app_title)"

# The item's settings window, opened anew (launch at login has the focus, the account's
# first shown button is the next Tab stop) and focused; one already open is closed first.
settings_window() { xdotool search --onlyvisible --name '^Настройки Zorvik$' | head -1; }
open_settings() {
  if settings_window >/dev/null; then
    xdotool key Escape
    e2e_wait 5 bash -c "! xdotool search --onlyvisible --name '^Настройки Zorvik$'" ||
      e2e_fail "the settings window stayed"
  fi
  gdbus call --session --dest "$(bus_name)" --object-path /example/zorvik/Zorvik \
    --method example.zorvik.Zorvik1.ShowSettings >/dev/null
  expect_within 5 "the settings window" settings_window
  xdotool windowfocus --sync "$(settings_window)"
  sleep 0.3
}

# Launch at login, switched on in the settings window with the keyboard.
open_settings
xdotool key space
entry_written() { ls "$XDG_CONFIG_HOME"/autostart/zorvik-m*.desktop; }
expect_within 5 "the autostart entry" entry_written
ENTRY=$(entry_written)
grep -qF "\"--prometheus\" \"$URL\" \"--instance\" \"$INSTANCE\"" "$ENTRY" ||
  e2e_fail "the entry does not start the address: $(grep Exec "$ENTRY")"
no_secret_in "$(cat "$ENTRY")" || e2e_fail "the autostart entry holds the secret"
e2e_note "autostart: $(grep Exec= "$ENTRY")"
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/keyring-settings.png"
e2e_stop zorvik

# Started with the password in the URL: ps shows the address alone, the figures come.
e2e_start zorvik "$ZORVIK" --prometheus "$CREDENTIALED" --instance "$INSTANCE"
expect_within 10 "the item's figures with the URL's password" has_figures
args=$(ps -o args= -p "$E2E_PID_zorvik")
cmdline=$(tr '\0' ' ' <"/proc/$E2E_PID_zorvik/cmdline")
no_secret_in "$args" || e2e_fail "ps shows the secret"
no_secret_in "$cmdline" || e2e_fail "/proc/PID/cmdline shows the secret"
[[ $args == *"--prometheus $URL --instance $INSTANCE"* ]] || e2e_fail "ps shows: $args"
e2e_note "ps: $args"
grep -qF "\"--prometheus\" \"$URL\" \"--instance\"" "$ENTRY" && no_secret_in "$(cat "$ENTRY")" ||
  e2e_fail "the entry changed: $(grep Exec= "$ENTRY")"
e2e_stop zorvik

# The keyring locked: the address alone unlocks it through the keyring's own prompt (GNOME's
# prompter on the test's display, answered with the keyring's password), then asks with it.
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
  --method org.freedesktop.Secret.Service.Lock "['/org/freedesktop/secrets/collection/login']" \
  >/dev/null
! login_unlocked || e2e_fail "the keyring did not lock"
"$ZORVIK" --title --prometheus "$URL" --instance "$INSTANCE" </dev/null >"$E2E_DIR/locked.txt" \
  2>&1 &
locked_title=$!
prompt_window() { xdotool search --onlyvisible --class gcr-prompter | head -1; }
expect_within 15 "the keyring's prompt" prompt_window
prompter_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID org.gnome.keyring.SystemPrompter |
  grep -o '[0-9]\+' | tail -1)
E2E_PIDS+=("$prompter_pid")
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/keyring-prompt.png"
xdotool windowfocus --sync "$(prompt_window)"
xdotool type --delay 20 --file "$E2E_DIR/keyring-password"
xdotool key Return
e2e_wait 20 bash -c "! kill -0 $locked_title 2>/dev/null" || e2e_fail "--title still waits"
wait "$locked_title" || e2e_fail "--title on the locked keyring failed: $(cat "$E2E_DIR/locked.txt")"
grep -q '^127\.0\.0\.1  CPU [0-9]\+%' "$E2E_DIR/locked.txt" ||
  e2e_fail "--title on the locked keyring printed: $(cat "$E2E_DIR/locked.txt")"
login_unlocked || e2e_fail "the keyring is still locked"
e2e_note "locked keyring, unlocked through its prompt: $(cat "$E2E_DIR/locked.txt")"

# The keyring emptied: the address alone is refused, so it was the keyring that answered.
secret-tool clear application zorvik server "$URL"
[ "$(kept)" = 0 ] || e2e_fail "the item was not removed"
if "$ZORVIK" --prometheus "$URL" --list </dev/null >/dev/null 2>"$E2E_DIR/none.err"; then
  e2e_fail "the address alone was let in without the keyring"
fi
grep -q 'Prometheus отказал в доступе (HTTP 401)' "$E2E_DIR/none.err" ||
  e2e_fail "without the keyring's password: $(cat "$E2E_DIR/none.err")"
e2e_note "keyring emptied: $(cat "$E2E_DIR/none.err")"

# No default collection at all (the login one deleted): keeping the password makes one, under
# the default alias, through the keyring's prompt for a new keyring's password.
gdbus call --session --dest org.freedesktop.secrets \
  --object-path /org/freedesktop/secrets/collection/login \
  --method org.freedesktop.Secret.Collection.Delete >/dev/null
gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
  --method org.freedesktop.Secret.Service.ReadAlias default | grep -q "'/'" ||
  e2e_fail "the default collection is still there"
"$PY" "$here/answer.py" '[д/Н]' д "$ZORVIK" --prometheus "$CREDENTIALED" --list \
  >"$E2E_DIR/new-collection.txt" 2>&1 &
new_collection=$!
expect_within 15 "the keyring's prompt for a new keyring" prompt_window
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/keyring-new-collection.png"
xdotool windowfocus --sync "$(prompt_window)"
xdotool type --delay 20 --file "$E2E_DIR/keyring-password"
xdotool key Tab
xdotool type --delay 20 --file "$E2E_DIR/keyring-password"
xdotool key Return
e2e_wait 20 bash -c "! kill -0 $new_collection 2>/dev/null" || e2e_fail "--list still waits"
wait "$new_collection" || e2e_fail "--list failed: $(cat "$E2E_DIR/new-collection.txt")"
grep -q "Пароль хранится в связке ключей" "$E2E_DIR/new-collection.txt" ||
  e2e_fail "not kept in a new collection: $(cat "$E2E_DIR/new-collection.txt")"
[ "$(secret-tool lookup application zorvik server "$URL")" = "$PASSWORD" ] ||
  e2e_fail "the new collection does not hold the password"
e2e_note "kept in a new default collection: $(gdbus call --session --dest org.freedesktop.secrets \
  --object-path /org/freedesktop/secrets --method org.freedesktop.Secret.Service.ReadAlias default)"
secret-tool clear application zorvik server "$URL"

# The item given the password in its URL while the keyring lacks it: the entry must carry it
# (launch at login switched off and on again), until «Сохранить в связке ключей» in the
# settings window (the next Tab stop after launch at login) keeps it there; the entry then
# starts the address alone.
e2e_start zorvik "$ZORVIK" --prometheus "$CREDENTIALED" --instance "$INSTANCE"
expect_within 10 "the item's figures with the URL's password" has_figures
open_settings
xdotool key space
e2e_wait 5 bash -c "! ls $XDG_CONFIG_HOME/autostart/zorvik-m*.desktop" || e2e_fail "the entry stayed"
xdotool key space
expect_within 5 "the entry again" entry_written
! no_secret_in "$(cat "$ENTRY")" || e2e_fail "the entry lacks credentials nothing else holds"
[ "$(stat -c %a "$ENTRY")" = 600 ] || e2e_fail "an entry with credentials is readable by others"
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/keyring-offer.png"
xdotool key Tab space
stored_from_settings() { [ "$(secret-tool lookup application zorvik server "$URL")" = "$PASSWORD" ]; }
expect_within 10 "the password kept from the settings window" stored_from_settings
entry_without_secret() {
  no_secret_in "$(cat "$ENTRY")" && grep -qF "\"--prometheus\" \"$URL\" \"--instance\"" "$ENTRY"
}
expect_within 5 "the entry rewritten with the address alone" entry_without_secret
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/keyring-kept.png"
e2e_note "after the settings window: $(grep Exec= "$ENTRY")"

# «Изменить…» (the next Tab stop after launch at login once the password is kept) with a wrong
# password: the keyring holds the new one, the server refuses it, the figures read "—".
open_settings
xdotool key Tab space
sleep 0.3
xdotool type --delay 20 "$USER_NAME"
xdotool key Tab
xdotool type --delay 20 wrong
xdotool key Tab space
changed() { [ "$(secret-tool lookup application zorvik server "$URL")" = wrong ]; }
expect_within 10 "the changed password in the keyring" changed
dashes() { [[ $(app_title) == "127.0.0.1  CPU —   GPU —   ОЗУ —   SSD —" ]]; }
expect_within 10 "dashes once the server refuses the changed password" dashes
no_secret_in "$(cat "$ENTRY")" && ! grep -q wrong "$ENTRY" || e2e_fail "the entry took the password"
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/keyring-changed.png"
# «Забыть» (the Tab stop after «Изменить…»): out of the keyring.
open_settings
xdotool key Tab Tab space
forgotten() { [ "$(kept)" = 0 ]; }
expect_within 10 "the password forgotten" forgotten
e2e_note "changed, refused, forgotten from the settings window"
echo "keyring: passed"
