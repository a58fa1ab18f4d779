#!/bin/sh
# Puts this Tarrow folder in place for the current user and adds its desktop entry.
#   ./install.sh [FOLDER]    the install folder, ~/.local/opt/tarrow unless given
# Running it again replaces the installed folder with this one and rewrites the entry; run from
# the installed folder itself it only rewrites the entry.
set -eu

fail() {
  printf 'install.sh: %s\n' "$1" >&2
  exit 1
}

# Our own staging, removed whole: an old install folder in it with a folder the user made
# read-only can't stop it (find follows no link). What still stays is told, and the install
# goes on: nothing of it is needed.
remove_staging() {
  find "$1" -type d ! -perm -u=rwx -exec chmod u+rwx {} \; 2>/dev/null || :
  if ! why=$(rm -rf "$1" 2>&1); then
    printf "install.sh: couldn't remove %s: %s\n" "$1" "$(printf '%s\n' "$why" | head -n 1)" >&2
  fi
}

source_dir=$(cd "$(dirname "$0")" && pwd -P)
dest=${1:-"$HOME/.local/opt/tarrow"}
data_home=${XDG_DATA_HOME:-"$HOME/.local/share"}

case $dest in
  *'
'*) fail "the install folder's name holds a line break" ;;
  /*) ;;
  *) dest=$PWD/$dest ;;
esac
while [ "${dest%/}" != "$dest" ] && [ "$dest" != / ]; do dest=${dest%/}; done
[ "$dest" != / ] || fail "/ can't be the install folder"
[ -f "$source_dir/bin/tarrow" ] || fail "$source_dir holds no bin/tarrow: run the install.sh of an unpacked release"
# Only a folder that already holds Tarrow is replaced, never something else under that name.
if [ -e "$dest" ] || [ -L "$dest" ]; then
  [ -d "$dest" ] && [ -f "$dest/bin/tarrow" ] || fail "$dest exists and isn't a Tarrow install folder"
fi

parent=$(dirname "$dest")
mkdir -p "$parent"
parent=$(cd "$parent" && pwd -P)
dest=$parent/$(basename "$dest")

# One installer at a time: the app updating itself takes the same lock (flock on the folder
# holding the install folder), and leaves alone the staging of an install that holds it.
command -v flock >/dev/null || fail "flock (util-linux) is needed to install"
exec 9<"$parent" || fail "couldn't open $parent"
if ! flock -n 9; then
  printf 'install.sh: waiting for another copy of Tarrow to finish updating %s\n' "$dest" >&2
  flock 9 || fail "couldn't lock $parent"
fi
# What an install or update killed halfway left: nothing holds it now.
for left in "$parent"/.tarrow-install-* "$parent"/.tarrow-update-*; do
  case $source_dir/ in "$left"/*) continue ;; esac
  if [ -d "$left" ] && ! [ -L "$left" ]; then remove_staging "$left"; fi
done

case $parent/ in
  "$source_dir"/*) fail "the install folder can't be inside the folder it's copied from" ;;
esac

if ! [ "$dest" -ef "$source_dir" ]; then
  # Copied beside the destination first, so the folder is swapped in whole or not at all.
  # Removed however the script ends: closing its terminal, Ctrl-C and kill included (a
  # SIGKILL's is removed by the next install or start).
  stage=
  trap '[ -z "$stage" ] || remove_staging "$stage"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  stage=$(mktemp -d "$parent/.tarrow-install-XXXXXX")
  cp -a "$source_dir/." "$stage/tarrow"
  if [ -d "$dest" ]; then
    # Exchanged in one step, so no kill leaves $dest missing; the old folder goes with the stage.
    # The swap program runs under this script's lock.
    "$stage/tarrow/libexec/tarrow/tarrow-swap" "$dest" "$stage/tarrow" || fail "couldn't swap the new folder into $dest"
  else
    mv "$stage/tarrow" "$dest"
  fi
fi

# Exec takes the program as one quoted argument: \ " ` $ are escaped for the quotes, then every
# backslash once more for the file's string rules, and % is doubled so it is no field code.
exec_arg=$(printf '%s\n' "$dest/bin/tarrow" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
icon=$(printf '%s\n' "$dest/share/icons/hicolor/scalable/apps/tarrow.svg" | sed -e 's/\\/\\\\/g')
apps=$data_home/applications
entry=$apps/tarrow.desktop
mkdir -p "$apps"
while IFS= read -r line; do
  case $line in
    Exec=*) printf 'Exec="%s"\n' "$exec_arg" ;;
    Icon=*) printf 'Icon=%s\n' "$icon" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$dest/share/applications/tarrow.desktop" >"$entry.new"
mv "$entry.new" "$entry"

version=$(cat "$dest/share/tarrow/version" 2>/dev/null || echo "?")
printf 'Installed Tarrow %s in %s\n' "$version" "$dest"
printf 'Desktop entry: %s\n' "$entry"
