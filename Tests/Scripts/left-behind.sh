#!/usr/bin/env bash
# What a run of the tests left in folders it must leave alone (the run's home, the account's own
# home, /tmp): what is there after the run and was not before, owned by the account that ran the
# tests. A new folder is named, not what it holds. Other runs' own folders (tarrow-tests.*, which
# Scripts/dev makes) and the paths given with --except (this run's own folder, the checkout) are
# not looked into.
#   left-behind.sh note STATE [--except PATH]… FOLDER…
#     before the run: notes what each FOLDER (which need not exist) holds, in the folder STATE
#   left-behind.sh check STATE ACCOUNT
#     after it: prints each new entry of ACCOUNT, one a line; fails when there is one
set -uo pipefail
mode="$1" state="$2"
shift 2

if [ "$mode" = note ]; then
  mkdir -p "$state"
  : >"$state/except"
  while [ "${1:-}" = --except ]; do
    printf '%s\n' "$2" >>"$state/except"
    shift 2
  done
  printf '%s\n' "$@" >"$state/folders"
fi

# What is left out: find's tests, one of which matching prunes the path.
skip=(-name 'tarrow-tests.??????')
while IFS= read -r path; do skip+=(-o -path "$path"); done <"$state/except"
# Every path under the folders noted, those folders too, that find's TESTS select; sorted.
walk() { # tests…
  local folder
  while IFS= read -r folder; do
    # (A folder it may not read is passed over.)
    if [ -e "$folder" ]; then find "$folder" -xdev \( "${skip[@]}" \) -prune -o "$@" -print 2>/dev/null || :; fi
  done <"$state/folders" | LC_ALL=C sort -u
}

case "$mode" in
  note) walk >"$state/before" ;;
  check)
    walk -user "$1" | LC_ALL=C comm -13 "$state/before" - | awk '
      # A path whose folder is new too is not named again.
      {
        path = $0
        while (sub(/\/[^\/]*$/, "", path) && path != "")
          if (path in named) next
        named[$0] = 1
        print
        found = 1
      }
      END { exit found }'
    ;;
  *)
    echo "usage: left-behind.sh note STATE [--except PATH]… FOLDER… | check STATE ACCOUNT" >&2
    exit 2
    ;;
esac
