# Shell helpers the GNOME Shell end-to-end tests share (sourced).

# gnome_unsafe_helper UUID: installs, for the current user, a test-only extension that turns on
# the shell's unsafe mode, so that callers on the test's private bus may use Eval and
# Screenshot. Written for the installed shell's extension format (legacy before 45).
gnome_unsafe_helper() {
  local dir="${XDG_DATA_HOME:-$HOME/.local/share}/gnome-shell/extensions/$1" major
  major=$(gnome-shell --version | grep -o '[0-9][0-9]*' | head -n 1)
  mkdir -p "$dir"
  cat >"$dir/metadata.json" <<JSON
{"uuid": "$1", "name": "Unsafe mode for Zorvik's tests", "description": "Test only.",
 "shell-version": ["$major"]}
JSON
  if [ "$major" -lt 45 ]; then
    cat >"$dir/extension.js" <<'JS'
function init() {
    return {
        enable() { global.context.unsafe_mode = true; },
        disable() { global.context.unsafe_mode = false; },
    };
}
JS
  else
    cat >"$dir/extension.js" <<'JS'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class UnsafeModeExtension extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
JS
  fi
}

# shell_eval JS: the value of JS in the shell, as JSON; fails if the call fails.
shell_eval() {
  local reply
  reply=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
  [[ "$reply" == "(true, '"* ]] || return 1
  reply=${reply#"(true, '"}
  printf '%s\n' "${reply%"')"}"
}
