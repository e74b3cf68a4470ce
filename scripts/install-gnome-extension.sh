#!/bin/sh
# Installs Zorvik's GNOME Shell extension for the current user and enables it.
# Usage: scripts/install-gnome-extension.sh [BUILD_DIR]   (default: build)
# The shell loads a newly installed extension at the next login (on X11 also after
# Alt+F2, r, Enter).
set -eu
build=${1:-build}
uuid=zorvik@example.zorvik
major=$(gnome-shell --version | grep -o '[0-9][0-9]*' | head -n 1)
variant=modules
[ "${major:-45}" -lt 45 ] && variant=legacy
source_dir=$build/presenters/gnome-shell/$variant/$uuid
if [ ! -f "$source_dir/extension.js" ]; then
    echo "No built extension in $source_dir: build Zorvik first (cmake --build $build)." >&2
    exit 1
fi
target=${XDG_DATA_HOME:-$HOME/.local/share}/gnome-shell/extensions/$uuid
mkdir -p "$target"
cp "$source_dir/extension.js" "$source_dir/metadata.json" "$source_dir/stylesheet.css" "$target/"

# Enabled: the uuid in org.gnome.shell enabled-extensions (kept once), user extensions on.
enabled=$(gsettings get org.gnome.shell enabled-extensions)
case $enabled in
    *"'$uuid'"*) ;;
    "@as []" | "[]") gsettings set org.gnome.shell enabled-extensions "['$uuid']" ;;
    *) gsettings set org.gnome.shell enabled-extensions "${enabled%]}, '$uuid']" ;;
esac
gsettings set org.gnome.shell disable-user-extensions false
echo "Installed $uuid for GNOME Shell $major in $target; enabled."
