#!/usr/bin/env bash
# Runs one shard of a GoogleTest program (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) so that a crash
# hides no test: when the program ends before its summary line (a signal, a sanitizer's abort, an
# exit from inside a test), the test it was in is named and the shard's tests it had not reached
# run in a new process, and so on until every one has run. The exit status is the program's
# when it finished at once, else 1.
#   run-shard.sh COMMAND [ARGUMENT…]   (COMMAND runs the program; a --gtest_filter added after
#                                       its own overrides it)
set -uo pipefail

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs the command, its output shown as it comes and kept in $log; returns the command's status.
run() {
  "$@" 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}
finished() { grep -Eq '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\.' "$log"; }
started() { sed -n 's/^\[ RUN      \] //p' "$log"; }
ended() { sed -En 's/^\[ +(OK|FAILED|SKIPPED) +\] ([^ ]+) \([0-9]+ ms\)$/\2/p' "$log"; }

run "$@"
status=$?
finished && exit "$status"
crashed=()

# The shard's tests as GoogleTest deals them: of the tests the filter selects, disabled ones
# aside, in order, every GTEST_TOTAL_SHARDS-th from GTEST_SHARD_INDEX. Listed unsharded, as
# GoogleTest's listing may or may not honour the shards.
mapfile -t waiting < <(env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$@" --gtest_list_tests 2>/dev/null |
  awk -v total="${GTEST_TOTAL_SHARDS:-1}" -v shard="${GTEST_SHARD_INDEX:-0}" '
    /^[^ ]/ { suite = $1; next }
    /^  [^ ]/ {
      if (suite ~ /(^|\/)DISABLED_/ || $1 ~ /^DISABLED_/) next
      if (n++ % total == shard) print suite $1
    }')
while :; do
  mapfile -t ran < <(started)
  last=
  [ ${#ran[@]} -gt 0 ] && ! ended | grep -Fxq -- "${ran[-1]}" && last=${ran[-1]}
  echo "run-shard: the program ended (exit status $status) before its summary, in ${last:-no test}." >&2
  crashed+=("${last:-no test (it ended between two)}")
  # What is still waiting: the list less every test this process started.
  mapfile -t waiting < <(printf '%s\n' "${waiting[@]}" | grep -Fxv -f <(printf '%s\n' "${ran[@]}" "") | grep .)
  [ ${#waiting[@]} -eq 0 ] && break
  if [ ${#ran[@]} -eq 0 ]; then
    printf 'run-shard: never ran: %s\n' "${waiting[@]}" >&2
    break
  fi
  echo "run-shard: the ${#waiting[@]} tests it had not reached run in a new process:" >&2
  printf '  %s\n' "${waiting[@]}" >&2
  run env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$@" "--gtest_filter=$(IFS=:; echo "${waiting[*]}")"
  status=$?
  finished && break
done
printf 'run-shard: the program ended in: %s\n' "${crashed[@]}" >&2
exit 1
