#!/usr/bin/env bash
# Runs one shard of a GoogleTest program (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) so that nothing
# hides a test, and names at its end, on lines that start "run-shard: FAILED: ", whatever went
# wrong besides a test's own failure:
# - a test that ends the program (a signal, a sanitizer's abort, an exit) or runs past its time
#   limit (TestSupport/TestTimeLimit.h) is named, and the shard's tests the program had not
#   reached run in a new process, and so on until every one has run. The tests are listed for
#   that with the program alone, on the offscreen platform (never through the wrapper, whose X
#   server may be what failed); a list that can't be had says which tests did not run.
# - a program that ends with a failing status after its summary, though no test failed;
# - LeakSanitizer's report at exit: the shard's tests are run again in halves to name the tests
#   whose run alone leaks (the report itself can't tell which test left the block behind);
# - the shard's own time (RUN_SHARD_SECONDS, 1000 s by default; CTest allows it more) running
#   out: the program is ended, and the test it was in and those that never ran are named;
# - a process a test started that is still running when the program has ended: in its process
#   group, holding its output from a session of its own, or detached from both as a daemon
#   detaches (setsid() or setpgid(), its standard descriptors at /dev/null). The program runs
#   under REAPER (ShardReaper), its sub-reaper, which every such process falls to once its
#   parent ends: it names and ends each.
# Each finding is also said at once, on a line that starts "run-shard: found: ", so that the end
# of the test stage names it even when CTest ends the shard at its own limit.
# The program's temporary files go to the runner's own folder, which goes with it: what a
# program that was ended leaves there (its temporary home) too.
# The exit status is the program's when it finished at once and nothing of the above happened,
# else 1.
#   run-shard.sh --reaper REAPER [--wrapper SCRIPT] PROGRAM [ARGUMENT…]
#     SCRIPT (a sh script, such as on-x-server.sh) runs the program with its arguments; a
#     --gtest_filter added after the program's own overrides it.
set -uo pipefail

if [ "${1:-}" != --reaper ] || [ $# -lt 3 ]; then
  echo "usage: run-shard.sh --reaper REAPER [--wrapper SCRIPT] PROGRAM [ARGUMENT…]" >&2
  exit 2
fi
reaper=$2
shift 2
wrapper=()
if [ "${1:-}" = --wrapper ]; then
  wrapper=(sh "$2")
  shift 2
fi
program=("$@")
budget=${RUN_SHARD_SECONDS:-1000}
deadline=$((SECONDS + budget))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/log"
# Open to every account, as /tmp is: a test as root runs programs as other users on what it makes.
chmod 755 "$work"
export TMPDIR="$work"
failed=()
# Adds a finding and says it at once.
failure() {
  failed+=("$1")
  echo "run-shard: found: $1" >&2
}

# The seconds left of the shard's time, at least 1 (timeout takes 0 for no limit).
left() { echo $((deadline - SECONDS > 1 ? deadline - SECONDS : 1)); }
# Runs the program (through the wrapper) with ARGUMENTS added, its output shown as it comes and
# kept in $log, until the shard's time runs out; returns its status (124: the time ran out).
# timeout runs it in a process group of its own, which it ends whole when the time runs out:
# the program, and the wrapper's X server with it. Whatever a test started that is still running
# once the program has ended is named (in $work/left-running) and ended by the reaper, which also
# keeps what holds the output from keeping tee, and the shard, waiting for ever.
run() { # env arguments…, then --, then program arguments…
  local environment=() how command
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  : >"$work/reaped"
  "$reaper" "$work/reaped" timeout --kill-after=10 "$(left)" env "${environment[@]}" "${wrapper[@]}" "${program[@]}" "$@" 2>&1 |
    tee "$log"
  local status=${PIPESTATUS[0]}
  while IFS=$'\t' read -r how command; do
    case $how in
      group) echo "a process a test started was still running when the program ended: $command" ;;
      output) echo "a process a test started was still running when the program ended, holding its output from outside its process group: $command" ;;
      *) echo "a process a test started was still running when the program ended, detached from its process group and its output: $command" ;;
    esac
  done <"$work/reaped" >"$work/left-running"
  return "$status"
}
finished() { grep -Eq '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\.' "$1"; }
started() { sed -n 's/^\[ RUN      \] //p' "$1"; }
# A failed parameterised case's line names its parameter too: "…/2, where GetParam() = 2 (0 ms)".
ended() { sed -En 's/^\[ +(OK|FAILED|SKIPPED) +\] ([^ ,]+)(, where .*)? \([0-9]+ ms\)$/\2/p' "$1"; }
leaked() { grep -q '^==[0-9]*==ERROR: LeakSanitizer: detected memory leaks' "$1"; }
out_of_time() { [ "$1" -eq 124 ] && [ "$SECONDS" -ge "$deadline" ]; }

# The shard's tests as GoogleTest deals them: of the tests the filter selects, disabled ones
# aside, in order, every GTEST_TOTAL_SHARDS-th from GTEST_SHARD_INDEX. Listed unsharded, as
# GoogleTest's listing may or may not honour the shards, by the program alone. Sets `waiting`;
# fails, saying so, when no list comes.
list_shard() {
  local status
  # It may take a minute even once the shard's time ran out: CTest allows the shard more.
  "$reaper" /dev/null timeout --kill-after=10 60 env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX \
    QT_QPA_PLATFORM=offscreen "${program[@]}" --gtest_list_tests >"$work/list" 2>&1
  status=$?
  mapfile -t waiting < <(awk -v total="${GTEST_TOTAL_SHARDS:-1}" -v shard="${GTEST_SHARD_INDEX:-0}" '
    /^[^ ]/ { suite = $1; next }
    /^  [^ ]/ {
      if (suite ~ /(^|\/)DISABLED_/ || $1 ~ /^DISABLED_/) next
      if (n++ % total == shard) print suite $1
    }' "$work/list")
  [ "$status" -eq 0 ] && [ ${#waiting[@]} -gt 0 ] && return 0
  echo "run-shard: listing the program's tests failed (exit status $status):" >&2
  sed 's/^/  /' "$work/list" | tail -n 20 >&2
  return 1
}

# Runs TESTS on their own, quietly; true when LeakSanitizer reports a leak at exit. What they leave
# running was named in the shard's own run: the reaper only ends it here, as in the listing's.
leaks_alone() { # tests…
  "$reaper" /dev/null timeout --kill-after=10 "$(left)" env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX \
    "${program[@]}" "--gtest_filter=$(IFS=:; echo "$*")" >"$work/leak" 2>&1
  leaked "$work/leak"
}
# Names the tests among TESTS (which together leak) whose run alone leaks, halving the list.
narrow_leak() { # tests…
  if [ "$SECONDS" -ge "$deadline" ]; then
    failure "a leak at exit, not narrowed further as the shard's time ran out, among: $*"
    return
  fi
  if [ $# -eq 1 ]; then
    failure "$1 leaks: LeakSanitizer reports a leak at exit when it runs alone"
    return
  fi
  local half=$(($# / 2)) found=0
  if leaks_alone "${@:1:half}"; then
    narrow_leak "${@:1:half}"
    found=1
  fi
  if leaks_alone "${@:half+1}"; then
    narrow_leak "${@:half+1}"
    found=1
  fi
  if [ "$found" -eq 0 ] && [ "$SECONDS" -ge "$deadline" ]; then
    failure "a leak at exit, not narrowed further as the shard's time ran out, among: $*"
  elif [ "$found" -eq 0 ]; then
    failure "a leak at exit that these tests show together, no half of them alone: $*"
  fi
}

environment=() # the first run: the shard as CTest set it
arguments=()
waiting=()
leaking=()
first=1
while :; do
  run "${environment[@]}" -- "${arguments[@]}"
  status=$?
  while IFS= read -r line; do failure "$line"; done <"$work/left-running"
  mapfile -t ran < <(started "$log")
  if leaked "$log"; then leaking+=("${ran[@]}"); fi
  if finished "$log"; then
    # GoogleTest ends with 1 when a test failed, LeakSanitizer with its own status when it
    # reports a leak (named below); anything else after the summary is named here.
    if [ "$status" -ne 0 ] && ! leaked "$log" &&
      ! { [ "$status" -eq 1 ] && grep -Eq '^\[  FAILED  \] [^ ,]+\.[^ ,]+( \(|, where )' "$log"; }; then
      failure "the program ended with exit status $status after its summary"
    fi
    [ "$first" -eq 1 ] && [ ${#failed[@]} -eq 0 ] && [ ${#leaking[@]} -eq 0 ] && exit "$status"
    break
  fi
  first=0

  last=
  [ ${#ran[@]} -gt 0 ] && ! ended "$log" | grep -Fxq -- "${ran[-1]}" && last=${ran[-1]}
  if out_of_time "$status"; then
    failure "${last:-the program} was still running when the shard's $budget s ran out"
  elif [ -n "$last" ] && grep -Fq "[ TIME OUT ] $last is still running" "$log"; then
    failure "$last ran past its time limit"
  else
    if [ -n "$last" ]; then
      failure "$last ended the program (exit status $status)"
    elif [ ${#ran[@]} -eq 0 ]; then
      failure "the program ended before its first test (exit status $status)"
    else
      failure "the program ended between two tests, after ${ran[-1]} (exit status $status)"
    fi
  fi
  if [ ${#waiting[@]} -eq 0 ] && ! list_shard; then
    failure "the tests after ${last:-the last one it ran} did not run: the program's tests could not be listed"
    break
  fi
  # What is still waiting: the list less every test this process started.
  mapfile -t waiting < <(printf '%s\n' "${waiting[@]}" | grep -Fxv -f <(printf '%s\n' "${ran[@]}" "") | grep .)
  [ ${#waiting[@]} -eq 0 ] && break
  if [ ${#ran[@]} -eq 0 ] || [ "$SECONDS" -ge "$deadline" ]; then
    failure "never ran: ${waiting[*]}"
    break
  fi
  echo "run-shard: the ${#waiting[@]} tests it had not reached run in a new process:" >&2
  printf '  %s\n' "${waiting[@]}" >&2
  environment=(-u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX)
  arguments=("--gtest_filter=$(IFS=:; echo "${waiting[*]}")")
done

if [ ${#leaking[@]} -gt 0 ]; then
  echo "run-shard: LeakSanitizer reported a leak at exit; running the tests again in halves to name its test." >&2
  narrow_leak "${leaking[@]}"
fi
printf 'run-shard: FAILED: %s\n' "${failed[@]}" >&2
exit 1
