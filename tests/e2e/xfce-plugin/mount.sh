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
  for pair in "$XFCE_PLUGIN_MODULES:$(dirname "$(find "$prefix" -path '*/xfce4/panel/plugins/libzorvik.so' | head -n 1)")" \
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

# Sourced, as above:
#   xfce_plugin_package BUILD_DIR WORK_DIR
# installs the build's Debian package with dpkg, as a person does, into writable layers over
# the machine's /etc, /usr and /var (overlays in the caller's private mount namespace, under
# WORK_DIR/layers; the machine's stay untouched): the plugin's files where the package puts
# them, and the package in dpkg's database, so that `dpkg --remove zorvik` takes them away as
# on a machine. Sets XFCE_PLUGIN_MODULE and XFCE_PLUGIN_ENTRY (the plugin's two installed files)
# and XFCE_PLUGIN_DEB (the package).
xfce_plugin_package() {
  local build=$1 work=$2 deb d
  [ -f "$build/CPackConfig.cmake" ] && [ -f "$build/xfce4/panel/plugins/libzorvik.so" ] || {
    echo "FAIL: the build has no XFCE panel plugin (libxfce4panel-2.0-dev missing at configure time?)" >&2
    return 1
  }
  cmake --build "$build" --target zorvik zorvik-kill-helper zorvik_package_docs >/dev/null || return 1
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack made no package" >&2
    return 1
  }
  deb=$(echo "$work"/package/zorvik_*.deb)
  [ -f "$deb" ] || { echo "FAIL: no package built" >&2; return 1; }
  XFCE_PLUGIN_DEB=$deb
  for d in etc usr var; do
    mkdir -p "$work/layers/$d" "$work/layers/$d.work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/layers/$d,workdir=$work/layers/$d.work" "/$d" ||
      return 1
  done
  dpkg --install "$deb" >"$work/dpkg-install.log" 2>&1 || {
    cat "$work/dpkg-install.log" >&2
    echo "FAIL: dpkg --install $(basename "$deb")" >&2
    return 1
  }
  XFCE_PLUGIN_MODULE=$(dpkg -L zorvik | grep -m 1 '/xfce4/panel/plugins/libzorvik\.so$')
  XFCE_PLUGIN_ENTRY=$(dpkg -L zorvik | grep -m 1 '/xfce4/panel/plugins/zorvik\.desktop$')
  [ -f "$XFCE_PLUGIN_MODULE" ] && [ -f "$XFCE_PLUGIN_ENTRY" ] || {
    echo "FAIL: the package has no XFCE panel plugin" >&2
    return 1
  }
}
