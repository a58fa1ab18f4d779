#!/bin/sh
# Runs a command on a real X server with a window manager, as on a user's desktop: a fresh Xvfb
# on a display number it picks itself, and openbox. Windows, popups and sheets are placed and
# sized there by a real window manager, which the offscreen platform only imitates. Both end with
# the command, whatever became of either, and the command's exit status is the script's. Their
# output goes to log files, shown only when they fail to start: a server left behind holding the
# caller's output would keep a caller that reads it to the end (CTest) waiting. Xvfb and openbox
# get ON_X_SERVER_START_SECONDS (120 unless set) to start, a bound far above what a machine with
# every core busy needs: each wait ends as soon as the program is up or has ended.
#   on-x-server.sh COMMAND [ARGUMENT…]
set -eu

work=$(mktemp -d)
server= wm=
finish() {
  status=$?
  # A process that already ended cannot be signalled; that must not stop the other's ending.
  for pid in $wm $server; do kill "$pid" 2>/dev/null || :; done
  for pid in $wm $server; do wait "$pid" 2>/dev/null || :; done
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

# Xvfb writes the display number it took to the descriptor named, once it accepts clients. Clients
# reach it by its abstract socket alone: for a socket in the file system, as an ordinary account,
# it would make the folder /tmp/.X11-unix where there is none, which outlives it.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -nolisten unix 3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
server=$!
deadline=$(($(date +%s) + ${ON_X_SERVER_START_SECONDS:-120}))
until [ -s "$work/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
    echo "on-x-server: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Its log (~/.cache/openbox/openbox.log) and whatever else it keeps go to this run's folder,
# not the caller's home; no rc of the caller's is read.
HOME="$work" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  openbox --sm-disable >"$work/openbox.log" 2>&1 </dev/null &
wm=$!
# A window manager announces itself on the root window; windows shown before that are not managed.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$wm" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
    echo "on-x-server: openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
  sleep 0.1
done

# libxkbcommon-x11 copies the keymap's names with strndup from buffers that end without a NUL,
# which AddressSanitizer's strict string check takes for an overflow. And the X platform's
# plugins leave allocations behind in libraries unloaded before the leak report, which then has
# no stack to tell them by: leaks are left to the offscreen run of the same tests.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0:detect_leaks=0"
export ASAN_OPTIONS
QT_QPA_PLATFORM=xcb "$@"
