#!/bin/sh
# on-x-server.sh against window managers that end: one that exits at once, and one that ends
# while the command runs. Each time the script must end (with the command's exit status when the
# command ran), leave no X server behind, keep the server's output off its own, and write nothing
# in the caller's home (openbox's log). Its bound on the programs' start is set beyond the test's
# own patience, so that only noticing the window manager's end can end its wait, however slowly
# the machine runs. Stand-ins for Xvfb and openbox, first on PATH, note their process ids and
# start the real programs (or not).
#   on-x-server-test.sh ON-X-SERVER
set -u
wrapper="$1"
real_xvfb=$(command -v Xvfb)
real_openbox=$(command -v openbox)
scratch="$(mktemp -d)"
failures=0
patience=300 # seconds for one run, which takes a few; CTest allows the whole script 1200
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

mkdir "$scratch/bin"
cat >"$scratch/bin/Xvfb" <<END
#!/bin/sh
echo \$\$ >"$scratch/xvfb.pid"
echo "xvfb-noise on standard output"
echo "xvfb-noise on standard error" >&2
exec "$real_xvfb" "\$@"
END
chmod +x "$scratch/bin/Xvfb"

# One case: what the window manager does (exit: exits at once; start: starts; the command may
# end it), the command, the exit status expected (any: any but 0), and a line its output must hold.
run_case() { # name, window manager, expected status, expected line, command…
  name="$1" wm="$2" expected="$3" line="$4"
  shift 4
  before=$failures
  rm -f "$scratch/xvfb.pid" "$scratch/wm.pid"
  rm -rf "${scratch:?}/home"
  mkdir "$scratch/home"
  if [ "$wm" = exit ]; then
    printf '#!/bin/sh\necho "openbox: cannot open display" >&2\nexit 1\n' >"$scratch/bin/openbox"
  else
    printf '#!/bin/sh\necho $$ >"%s/wm.pid"\nexec "%s" "$@"\n' "$scratch" "$real_openbox" >"$scratch/bin/openbox"
  fi
  chmod +x "$scratch/bin/openbox"
  HOME="$scratch/home" XDG_CACHE_HOME="$scratch/home/.cache" XDG_CONFIG_HOME="$scratch/home/.config" \
    WM_PID_FILE="$scratch/wm.pid" PATH="$scratch/bin:$PATH" ON_X_SERVER_START_SECONDS=100000 \
    timeout "$patience" sh "$wrapper" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  if [ "$status" -eq 124 ]; then
    fail "$name: still running after $patience s"
  elif [ "$expected" = any ]; then
    [ "$status" -ne 0 ] || fail "$name: exit status 0, expected a failure"
  else
    [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
  fi
  grep -q "$line" "$scratch/out" "$scratch/err" || fail "$name: no line '$line' in its output"
  if grep -q xvfb-noise "$scratch/out"; then fail "$name: the X server wrote on the script's standard output"; fi
  if [ ! -s "$scratch/xvfb.pid" ]; then
    fail "$name: Xvfb never started"
  elif kill -0 "$(cat "$scratch/xvfb.pid")" 2>/dev/null; then
    fail "$name: Xvfb still runs after the script ended"
    kill "$(cat "$scratch/xvfb.pid")"
  fi
  if [ -s "$scratch/wm.pid" ] && kill -0 "$(cat "$scratch/wm.pid")" 2>/dev/null; then
    fail "$name: the window manager still runs after the script ended"
    kill "$(cat "$scratch/wm.pid")"
  fi
  [ -z "$(ls -A "$scratch/home")" ] || fail "$name: the caller's home holds $(find "$scratch/home" -mindepth 1 | tr '\n' ' ')"
  if [ "$failures" -gt "$before" ]; then sed 's/^/  out: /' "$scratch/out"; sed 's/^/  err: /' "$scratch/err"; fi
}

run_case "window manager that exits at once" exit any "openbox did not start" sh -c 'echo ran'
run_case "window manager ended during the command" start 7 "display :" \
  sh -c 'echo "display $DISPLAY"; kill "$(cat "$WM_PID_FILE")"; sleep 1; exit 7'
run_case "command that succeeds" start 0 "xcb" sh -c 'echo "$QT_QPA_PLATFORM"'

rm -rf "$scratch"
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "on-x-server.sh: every case passed"
