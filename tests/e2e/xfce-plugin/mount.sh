# Sourced: puts the XFCE panel plugin of a build into the panel's own folders, inside the
# caller's private mount namespace (the machine's folders stay untouched):
#   xfce_plugin_mount BUILD_DIR WORK_DIR
# installs the plugin from the build into WORK_DIR/prefix and mounts, over the panel's module
# and desktop file folders, copies of them with ours added (WORK_DIR/mount-…). Sets
# XFCE_PLUGIN_MODULES and XFCE_PLUGIN_ENTRIES (the panel's folders) and XFCE_PLUGIN_COPIES
# (the two copies, in that order).
xfce_plugin_mount() {
  local build=$1 work=$2 prefix multiarch pair target ours copy
  [ -f "$build/presenters/xfce-panel/cmake_install.cmake" ] && [ -f "$build/xfce4/panel/plugins/libzorvik.so" ] || {
    echo "FAIL: the build has no XFCE panel plugin (libxfce4panel-2.0-dev missing at configure time?)" >&2
    return 1
  }
  prefix=$work/prefix
  cmake --install "$build/presenters/xfce-panel" --prefix "$prefix" >/dev/null || return 1
  multiarch=$(gcc -dumpmachine 2>/dev/null || dpkg-architecture -qDEB_HOST_MULTIARCH)
  XFCE_PLUGIN_MODULES=/usr/lib/$multiarch/xfce4/panel/plugins
  XFCE_PLUGIN_ENTRIES=/usr/share/xfce4/panel/plugins
  XFCE_PLUGIN_COPIES=()
  for pair in "$XFCE_PLUGIN_MODULES:$prefix/lib/xfce4/panel/plugins" \
    "$XFCE_PLUGIN_ENTRIES:$prefix/share/xfce4/panel/plugins"; do
    target=${pair%%:*} ours=${pair#*:} copy=$work/mount$(tr / - <<<"${pair%%:*}")
    mkdir -p "$copy"
    cp -a "$target/." "$ours/." "$copy/" || return 1
    mount --bind "$copy" "$target" || return 1
    XFCE_PLUGIN_COPIES+=("$copy")
  done
  [ -f "$XFCE_PLUGIN_MODULES/libzorvik.so" ] && [ -f "$XFCE_PLUGIN_ENTRIES/zorvik.desktop" ] || {
    echo "FAIL: the plugin is not in the panel's folders" >&2
    return 1
  }
}
