#!/bin/sh
# The release folder's install.sh, run with a temporary home: where the folder lands, the desktop
# entry it writes, what a second run and a run from the installed folder do, and what it refuses.
set -eu
script="$1"
entry_template="$2"
swap_program="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { printf 'FAILED: %s\n' "$1" >&2; exit 1; }
# Waits until the command given succeeds or the process given has ended, and fails after 300 s:
# a bound far above what a crowded machine needs, as the wait ends at the event.
wait_until() { # process id, command…
  process="$1"
  shift
  deadline=$(($(date +%s) + 300))
  until "$@" || ! kill -0 "$process" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "still waiting after 300 s for: $*"
    sleep 0.02
  done
}

# A release folder as the archive holds it, at version $2, in folder $1.
make_release() {
  mkdir -p "$1/bin" "$1/libexec/tarrow" "$1/share/applications" "$1/share/tarrow" \
    "$1/share/icons/hicolor/scalable/apps"
  printf '#!/bin/sh\necho %s\n' "$2" >"$1/bin/tarrow"
  chmod 755 "$1/bin/tarrow"
  printf 'hook\n' >"$1/libexec/tarrow/tarrow-hook"
  chmod 755 "$1/libexec/tarrow/tarrow-hook"
  cp "$swap_program" "$1/libexec/tarrow/tarrow-swap"
  chmod 755 "$1/libexec/tarrow/tarrow-swap"
  cp "$entry_template" "$1/share/applications/tarrow.desktop"
  printf '<svg/>\n' >"$1/share/icons/hicolor/scalable/apps/tarrow.svg"
  printf '%s\n' "$2" >"$1/share/tarrow/version"
  ln -s ../share/tarrow/version "$1/bin/version-link"
  printf '{}\n' >"$1/MANIFEST.json"
  cp "$script" "$1/install.sh"
  chmod 755 "$1/install.sh"
}
# Every entry of a folder with its mode, kind and content digest, in one listing.
listing() {
  (cd "$1" && find . -printf '%p %m %y %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

export HOME="$work/home"
export XDG_DATA_HOME="$work/data home"
mkdir -p "$HOME"
cd "$work"
make_release "$work/unpacked/tarrow" 1.0
installed="$HOME/.local/opt/tarrow"
entry="$XDG_DATA_HOME/applications/tarrow.desktop"

# First install: the folder as released, the entry pointing at it.
"$work/unpacked/tarrow/install.sh" >"$work/out1" || fail "first install"
[ "$(listing "$installed")" = "$(listing "$work/unpacked/tarrow")" ] || fail "installed folder differs from the release"
grep -qx "Exec=\"$installed/bin/tarrow\"" "$entry" || fail "Exec line: $(grep '^Exec=' "$entry")"
grep -qx "Icon=$installed/share/icons/hicolor/scalable/apps/tarrow.svg" "$entry" || fail "Icon line"
grep -qx "Name=Tarrow?" "$entry" || fail "the entry's other lines are kept"
grep -q "Installed Tarrow 1.0 in $installed" "$work/out1" || fail "report: $(cat "$work/out1")"

# A second run changes nothing and leaves nothing behind.
cp "$entry" "$work/entry1"
"$work/unpacked/tarrow/install.sh" >/dev/null || fail "second install"
[ "$(listing "$installed")" = "$(listing "$work/unpacked/tarrow")" ] || fail "second run changed the folder"
cmp -s "$entry" "$work/entry1" || fail "second run changed the entry"
[ -z "$(ls -A "$HOME/.local/opt" | grep -vx tarrow)" ] || fail "left beside the folder: $(ls -A "$HOME/.local/opt")"
[ -z "$(ls -A "$XDG_DATA_HOME/applications" | grep -vx tarrow.desktop)" ] || fail "left beside the entry"

# Run from the installed folder itself: the folder stays, the entry is written again.
rm "$entry"
"$installed/install.sh" >/dev/null || fail "install from the installed folder"
[ "$(listing "$installed")" = "$(listing "$work/unpacked/tarrow")" ] || fail "installing onto itself changed the folder"
cmp -s "$entry" "$work/entry1" || fail "entry from the installed folder"

# A newer release replaces the folder whole: what it no longer has is gone.
make_release "$work/newer/tarrow" 1.1
rm "$work/newer/tarrow/libexec/tarrow/tarrow-hook"
"$work/newer/tarrow/install.sh" >/dev/null || fail "upgrade"
[ "$(listing "$installed")" = "$(listing "$work/newer/tarrow")" ] || fail "upgraded folder differs from the release"

# A folder of the user's named tarrow.old beside the install folder (a kept previous version
# with notes in it) is never touched, whether the install folder is there or not.
cp -a "$installed" "$installed.old"
printf 'mine\n' >"$installed.old/notes.txt"
listing "$installed.old" >"$work/kept"
"$work/unpacked/tarrow/install.sh" >/dev/null || fail "install beside a user's tarrow.old"
[ "$(listing "$installed")" = "$(listing "$work/unpacked/tarrow")" ] || fail "folder beside a user's tarrow.old"
[ "$(listing "$installed.old")" = "$(cat "$work/kept")" ] || fail "the user's tarrow.old changed"
rm -rf "$installed"
"$work/newer/tarrow/install.sh" >/dev/null || fail "install with only a user's tarrow.old there"
[ "$(listing "$installed")" = "$(listing "$work/newer/tarrow")" ] || fail "folder installed beside tarrow.old"
[ "$(listing "$installed.old")" = "$(cat "$work/kept")" ] || fail "the user's tarrow.old moved or changed"
rm -rf "$installed.old"

# Killed while copying: by SIGTERM or SIGHUP (its terminal closed) it removes its staging
# itself; after SIGKILL the next install removes it. A stand-in cp stops it there and tells
# its process group, the install's own (as a terminal's job), which the signal goes to.
mkdir -p "$work/slow-bin"
printf '#!/bin/sh\nread -r _ _ _ _ group _ </proc/$$/stat\necho "$group" >"%s/group"\nmv "%s/group" "%s/copying"\nexec sleep 600\n' \
  "$work" "$work" "$work" >"$work/slow-bin/cp"
chmod 755 "$work/slow-bin/cp"
for signal in TERM HUP KILL; do
  rm -f "$work/copying"
  PATH="$work/slow-bin:$PATH" setsid "$work/newer/tarrow/install.sh" >/dev/null 2>&1 &
  job=$!
  wait_until "$job" [ -e "$work/copying" ]
  [ -e "$work/copying" ] || fail "install.sh never reached its copy"
  kill -"$signal" -"$(cat "$work/copying")"
  wait "$job" 2>/dev/null || true
  left=$(ls -A "$HOME/.local/opt" | grep -vx tarrow || true)
  if [ "$signal" = KILL ]; then
    [ -n "$left" ] || fail "SIGKILL left no staging: the test no longer shows the next install's tidying"
  else
    [ -z "$left" ] || fail "staging left after SIG$signal: $left"
  fi
done
"$work/unpacked/tarrow/install.sh" >/dev/null || fail "install after a killed install"
[ -z "$(ls -A "$HOME/.local/opt" | grep -vx tarrow)" ] || fail "killed install's staging kept: $(ls -A "$HOME/.local/opt")"
[ "$(listing "$installed")" = "$(listing "$work/unpacked/tarrow")" ] || fail "folder after a killed install"

# A running install's staging isn't another's to tidy: while one holds the lock, the next waits.
mkdir "$HOME/.local/opt/.tarrow-install-InUse1"
exec 8<"$HOME/.local/opt"
flock 8
"$work/newer/tarrow/install.sh" >/dev/null 2>"$work/waiting" 8<&- &
waiter=$!
wait_until "$waiter" grep -qs "waiting for another copy" "$work/waiting"
grep -qs "waiting for another copy" "$work/waiting" || fail "the second install didn't wait: $(cat "$work/waiting")"
[ -d "$HOME/.local/opt/.tarrow-install-InUse1" ] || fail "removed the staging of an install that holds the lock"
exec 8<&-
wait "$waiter" || fail "the waiting install failed"
[ "$(listing "$installed")" = "$(listing "$work/newer/tarrow")" ] || fail "folder after waiting for the lock"
[ -z "$(ls -A "$HOME/.local/opt" | grep -vx tarrow)" ] || fail "stale staging kept after the wait"

# Unpacked and installed under a umask of 077: the folder is the user's alone, and installs over it.
private="$work/private"
(
  umask 077
  mkdir -p "$private"
  cp -R "$work/unpacked/tarrow" "$private/tarrow"
  "$private/tarrow/install.sh" "$work/private-install/tarrow" >/dev/null || fail "install under umask 077"
  "$work/newer/tarrow/install.sh" "$work/private-install/tarrow" >/dev/null || fail "update under umask 077"
) || exit 1
[ "$(cat "$work/private-install/tarrow/share/tarrow/version")" = 1.1 ] || fail "umask 077: not updated"

# A folder the user made read-only in the installed one, and such a folder in what an update
# left under .tarrow-update-*: the install replaces the folder and removes both, without a word.
# Run as the folders' owner, not as root, which removes a read-only folder's files regardless.
as_owner() {
  if [ "$(id -u)" = 0 ]; then setpriv --bounding-set -dac_override,-dac_read_search,-fowner "$@"; else "$@"; fi
}
chmod -R a-w "$installed/share"
mkdir -p "$HOME/.local/opt/.tarrow-update-Stale1/unpacked"
cp -a "$installed" "$HOME/.local/opt/.tarrow-update-Stale1/unpacked/tarrow"
as_owner "$work/unpacked/tarrow/install.sh" >/dev/null 2>"$work/read-only" || fail "install over a read-only folder: $(cat "$work/read-only")"
[ ! -s "$work/read-only" ] || fail "install over a read-only folder said: $(cat "$work/read-only")"
[ "$(listing "$installed")" = "$(listing "$work/unpacked/tarrow")" ] || fail "folder installed over a read-only one"
[ -z "$(ls -A "$HOME/.local/opt" | grep -vx tarrow)" ] || fail "read-only folders kept: $(ls -A "$HOME/.local/opt")"
# What still can't be removed (a folder that is another user's) is told, and the install goes on.
if [ "$(id -u)" = 0 ]; then
  theirs="$HOME/.local/opt/.tarrow-update-Theirs1"
  mkdir -p "$theirs/unpacked/share"
  printf 'x\n' >"$theirs/unpacked/share/file"
  chown -R 65534:65534 "$theirs/unpacked/share"
  chmod 555 "$theirs/unpacked/share"
  as_owner "$work/newer/tarrow/install.sh" >/dev/null 2>"$work/theirs" || fail "install beside another user's folder"
  grep -q "^install.sh: couldn't remove $theirs: " "$work/theirs" || fail "leftover not told: $(cat "$work/theirs")"
  [ "$(listing "$installed")" = "$(listing "$work/newer/tarrow")" ] || fail "folder installed beside another user's"
  rm -rf "$theirs"
fi

# A folder named with blanks, quotes, $, backquotes and %: the Exec argument is escaped, no
# command in the name runs.
odd="$work/odd dir/it's \"a\" \$HOME \`touch injected\` 100%/tarrow"
"$work/unpacked/tarrow/install.sh" "$odd" >/dev/null || fail "install into an odd folder"
[ "$(listing "$odd")" = "$(listing "$work/unpacked/tarrow")" ] || fail "odd folder differs from the release"
expected="Exec=\"$work/odd dir/it's \\\\\"a\\\\\" \\\\\$HOME \\\\\`touch injected\\\\\` 100%%/tarrow/bin/tarrow\""
[ "$(grep '^Exec=' "$entry")" = "$expected" ] || fail "odd Exec line: $(grep '^Exec=' "$entry") expected $expected"
[ ! -e "$work/injected" ] && [ ! -e "$work/odd dir/injected" ] || fail "a command in the folder's name ran"

# Something else under the install folder's name is never replaced.
mkdir -p "$work/mine"
printf 'keep\n' >"$work/mine/notes.txt"
if "$work/unpacked/tarrow/install.sh" "$work/mine" 2>/dev/null; then fail "replaced a folder that isn't Tarrow"; fi
[ "$(cat "$work/mine/notes.txt")" = keep ] || fail "the other folder changed"
if "$work/unpacked/tarrow/install.sh" "$work/unpacked/tarrow/inside" 2>/dev/null; then fail "installed into itself"; fi

echo "install script passed"
