#!/usr/bin/env bash
# Installs the Debian packages of the named groups (scripts/packages/GROUP.txt), when missing.
# Usage: scripts/deps.sh GROUP...   e.g. scripts/deps.sh build run
# The lists name Debian 12's packages; a release that renamed some has packages/CODENAME.renames
# ("old new" a line), read on that release.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
declare -A renamed=()
if [ -n "$codename" ] && [ -f "$here/packages/$codename.renames" ]; then
  while read -r old new _; do
    case "$old" in "" | \#*) continue ;; esac
    renamed[$old]=$new
  done <"$here/packages/$codename.renames"
fi

packages=()
for group in "$@"; do
  list="$here/packages/$group.txt"
  [ -f "$list" ] || { echo "deps.sh: no package group \"$group\"" >&2; exit 2; }
  while read -r p _; do
    case "$p" in "" | \#*) continue ;; esac
    packages+=("${renamed[$p]:-$p}")
  done <"$list"
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
# Another apt (a machine's first-boot updates, say) may hold the dpkg lock: wait for it, bounded.
wait_s=600
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$wait_s -qq)
if ! $sudo "${apt[@]}" update || ! $sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  echo "deps.sh: could not install ${missing[*]} (is another package manager still running after ${wait_s} s?)" >&2
  exit 1
fi
