#!/usr/bin/env bash
# Zorvik on today's desktops: a Debian 13 ("trixie") root made with debootstrap from the Debian
# archive, in which Zorvik is built with warnings as errors, its unit tests run, the end-to-end
# tests of GNOME Shell 48 (X11 and Wayland), KDE Plasma 6.3 (its tray, our widget on X11 and in
# its Wayland session), XFCE 4.20, Cinnamon 6.4 (our applet) and GNOME Keyring (a server's
# password kept there) run, and its Debian package is built, checked with lintian,
# installed and started.
#
# Usage: scripts/debian13.sh [STEP...]      (as root; default: all)
#   bootstrap  debootstrap --variant=minbase trixie into $ROOT, unless a finished root is there
#   mount      /proc /sys /dev /dev/pts /dev/shm bound into the root (undone on exit)
#   source     the checkout's files (tracked and new, not ignored) copied to $ROOT/srv/zorvik
#   packages   the project's package groups installed there by the project's scripts/deps.sh
#   build      cmake -DZORVIK_WERROR=ON (no benchmarks) and ninja, in $ROOT/srv/zorvik/build
#   unit       the unit and offscreen tests (ctest)
#   e2e        tests/e2e/run.sh build with the tests named in $E2E
#   package    tests/e2e/package/run.sh, then `apt install ./zorvik_*.deb` in the root and checks
#   all        every step above, in that order
# Environment: ROOT (default /srv/zorvik-trixie; kept between runs), MIRROR (default: the
# machine's own Debian mirror), JOBS (default: the number of cores), E2E (the end-to-end tests,
# default "gnome gnome-wayland plasma plasma-widget plasma-widget-wayland xfce xfce-plugin cinnamon
# keyring"),
# SHOTS (a directory for the e2e step's pictures).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"

ROOT=${ROOT:-/srv/zorvik-trixie}
SUITE=trixie
MIRROR=${MIRROR:-$(awk '/^URIs:/ && $2 !~ /security/ { print $2; exit }' \
  /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)}
MIRROR=${MIRROR:-http://deb.debian.org/debian}
JOBS=${JOBS:-$(nproc)}
SRC=/srv/zorvik
GROUPS_NEEDED=(build build-plasma6 test run e2e-gnome e2e-gnome-wayland e2e-plasma
  e2e-plasma-widget trixie-e2e-plasma-widget-wayland e2e-xfce e2e-xfce-plugin e2e-cinnamon
  e2e-keyring e2e-package)
E2E_DEFAULT="gnome gnome-wayland plasma plasma-widget plasma-widget-wayland xfce xfce-plugin cinnamon keyring"
read -ra E2E_NAMES <<<"${E2E:-$E2E_DEFAULT}"
MOUNTS=(proc sys dev dev/pts dev/shm)

[ "$(id -u)" = 0 ] || { echo "debian13.sh: run as root (debootstrap and chroot)" >&2; exit 2; }
log() { echo "[debian13 $(date -u +%H:%M:%S)] $*"; }

# in_root COMMAND...: runs a command in the root with a clean environment.
in_root() {
  chroot "$ROOT" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
}

unmount_all() {
  local m
  { findmnt -rn -o TARGET | grep -e "^$ROOT/" -e "^$ROOT\$" || true; } | sort -r | while read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
}

step_bootstrap() {
  # debootstrap removes $ROOT/debootstrap when it has finished: a half-made root is made again.
  if [ -x "$ROOT/usr/bin/apt-get" ] && [ ! -d "$ROOT/debootstrap" ]; then
    log "root $ROOT already there (Debian $(cat "$ROOT/etc/debian_version"))"
    return
  fi
  unmount_all
  if findmnt -rn -o TARGET | grep -q "^$ROOT/"; then
    echo "debian13.sh: still mounted under $ROOT: not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$ROOT"
  "$here/deps.sh" debian13
  log "debootstrap $SUITE from $MIRROR into $ROOT"
  debootstrap --variant=minbase "$SUITE" "$ROOT" "$MIRROR" >"$ROOT.debootstrap.log" 2>&1 ||
    { tail -n 20 "$ROOT.debootstrap.log"; exit 1; }
}

step_mount() {
  local m
  trap unmount_all EXIT
  # The root a mount of its own, so that a test's private mount namespace (unshare
  # --propagation private) can make the root's tree private, as on a machine.
  mountpoint -q "$ROOT" || { mount --bind "$ROOT" "$ROOT" && mount --make-private "$ROOT"; }
  for m in "${MOUNTS[@]}"; do
    mkdir -p "$ROOT/$m"
    mountpoint -q "$ROOT/$m" || mount --bind "/$m" "$ROOT/$m"
  done
  cp -L /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
}

step_source() {
  mkdir -p "$ROOT$SRC"
  # The build directories stay, so a second run builds only what changed.
  find "$ROOT$SRC" -mindepth 1 -maxdepth 1 ! -name 'build*' -exec rm -rf {} +
  if git -C "$repo" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$repo" ls-files -z --cached --others --exclude-standard |
      (cd "$repo" && tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$ROOT$SRC"
  else
    tar -C "$repo" --exclude='./build*' -cf - . | tar -xf - -C "$ROOT$SRC"
  fi
}

step_packages() {
  # No recommends (the project's lists name what it needs), no services started by dpkg.
  printf 'APT::Install-Recommends "false";\nAPT::Install-Suggests "false";\n' \
    >"$ROOT/etc/apt/apt.conf.d/90zorvik"
  # The root is a throwaway test bed: dpkg need not sync every file it unpacks.
  echo force-unsafe-io >"$ROOT/etc/dpkg/dpkg.cfg.d/90zorvik"
  printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"
  chmod 755 "$ROOT/usr/sbin/policy-rc.d"
  in_root "$SRC/scripts/deps.sh" "${GROUPS_NEEDED[@]}"
  in_root dpkg-query -W -f='${Package} ${Version}\n' g++ qt6-base-dev cmake gnome-shell \
    gnome-shell-extension-appindicator plasma-workspace kwin-x11 xfce4-panel 2>/dev/null || true
}

step_build() {
  in_root cmake -S "$SRC" -B "$SRC/build" -G Ninja -DZORVIK_WERROR=ON \
    -DZORVIK_BENCH=OFF >/dev/null
  in_root cmake --build "$SRC/build" -j "$JOBS"
}

step_unit() {
  in_root env QT_QPA_PLATFORM=offscreen ctest --test-dir "$SRC/build" --output-on-failure -j "$JOBS"
}

step_e2e() {
  if [ -z "${SHOTS:-}" ]; then
    in_root "$SRC/tests/e2e/run.sh" "$SRC/build" "${E2E_NAMES[@]}"
    return
  fi
  # SHOTS=DIR: GNOME Shell 48's pictures into DIR as gnome48-*.png (docs/ to refresh them).
  rm -rf "$ROOT/srv/shots" && mkdir -p "$ROOT/srv/shots" "$SHOTS"
  in_root env ZORVIK_E2E_SHOTS=/srv/shots "$SRC/tests/e2e/run.sh" "$SRC/build" "${E2E_NAMES[@]}"
  local f
  for f in "$ROOT"/srv/shots/gnome-*.png; do
    [ -e "$f" ] || continue  # (no GNOME test among those run)
    cp "$f" "$SHOTS/gnome48-${f##*/gnome-}"
  done
}

step_package() {
  in_root "$SRC/tests/e2e/package/run.sh" "$SRC/build"
  in_root "$SRC/tests/e2e/package/installed.sh" "$SRC/build"
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(all)
[ "${steps[0]}" = all ] && steps=(bootstrap mount source packages build unit e2e package)
start=$SECONDS
for s in "${steps[@]}"; do
  declare -F "step_$s" >/dev/null || { echo "debian13.sh: no step \"$s\"" >&2; exit 2; }
  # Every step that enters the root needs it mounted.
  [ "$s" = bootstrap ] || [ "$s" = mount ] || mountpoint -q "$ROOT/proc" || step_mount
  t=$SECONDS
  "step_$s"
  log "step $s took $((SECONDS - t)) s"
done
log "done in $((SECONDS - start)) s"
