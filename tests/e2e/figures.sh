# Known figures for the title (sourced by the end-to-end tests that read its colours back): a
# private mount namespace where the memory file says 95 % in use and one graphics card reports
# 80 % busy (ОЗУ red, GPU orange); the rest is the machine's. Root makes it directly; anyone
# else in a user namespace of their own, as the same user.

if [ "$(id -u)" = 0 ]; then
  e2e_figures_namespace=(unshare -m --propagation unchanged)
else
  e2e_figures_namespace=(unshare -U --map-current-user --keep-caps -m --propagation unchanged)
fi
# In the namespace: the fixture's figures mounted, then the command given (in the same process).
# (Inside a chroot / is no mount point and cannot be made private: /proc and /sys, which the
# fixture covers, are made private in the new namespace, so nothing reaches the host.)
e2e_figures_script='
  mount --make-rprivate /proc && mount --make-rprivate /sys &&
  mount --bind "$1/meminfo" /proc/meminfo &&
  mount -t tmpfs fixture /sys/class &&
  mkdir -p /sys/class/drm/card0/device &&
  echo 80 >/sys/class/drm/card0/device/gpu_busy_percent &&
  shift && exec "$@"'

# e2e_figures_fixture DIR: makes the fixture in DIR and sets E2E_FIGURES to the command prefix
# that runs a command with its figures (the command keeps the prefix's process: its pid is the
# command's); fails when the namespace cannot be made.
e2e_figures_fixture() {
  mkdir -p "$1"
  printf 'MemTotal:       1000000 kB\nMemFree:          20000 kB\nMemAvailable:     50000 kB\n' \
    >"$1/meminfo"
  E2E_FIGURES=("${e2e_figures_namespace[@]}" sh -c "$e2e_figures_script" sh "$1")
  "${E2E_FIGURES[@]}" grep -q 'MemAvailable: *50000 kB' /proc/meminfo
}
