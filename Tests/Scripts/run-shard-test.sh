#!/bin/sh
# run-shard.sh against a small GoogleTest program (ShardSample) whose tests can end it, hang,
# fail or leak, each case one CTest entry as the test programs' shards are, all in one ctest run.
# In each case the runner names what went wrong, every other test of the shard still runs (in a
# new process), none of another shard does, the status says something went wrong, and
# what-failed.sh names it at the end as the test stage does.
#   run-shard-test.sh SCRIPTS-FOLDER REAPER SAMPLE-PROGRAM
set -u
scripts="$1" reaper="$2" sample="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# What the runner's folder a CTest limit ends it in is made here, and goes with the rest.
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
# Tells the processes of these runs from those of any other run on the machine: to find what a
# case left running, and to end what CTest's limit left.
export SHARD_SAMPLE_RUN="$scratch"
# The processes of these runs (but this script) whose command line matches PATTERN.
marked() { # pattern
  for environment in /proc/[0-9]*/environ; do
    pid=${environment#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] && grep -qzx "SHARD_SAMPLE_RUN=$scratch" "$environment" 2>/dev/null &&
      tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -Eq -- "$1" && echo "$pid"
  done
}
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}
passed() { sed -n 's/^\[       OK \] \([^ ]*\) .*/\1/p' "$1"; }
# Exit statuses aside: a signal's differs between the sanitizer build and another.
statusless() { sed 's/ (exit status [0-9]*)$//' "$@"; }

# The sample's middle shard of three, with what the case sets (VARIABLE=value, one a word) in
# its environment; its output goes to out.NAME, its status to status.NAME.
cat >"$scratch/entry.sh" <<END
#!/bin/sh
name="\$1"
shift
{
  env GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=1 "\$@" 2>&1
  echo "\$?" >"$scratch/status.\$name"
} | tee "$scratch/out.\$name"
exit "\$(cat "$scratch/status.\$name" 2>/dev/null || echo 1)"
END
# What stands in for on-x-server.sh when its X server can't start for a listing.
cat >"$scratch/no-listing-wrapper.sh" <<'END'
for argument; do
  if [ "$argument" = --gtest_list_tests ]; then
    echo "no-listing-wrapper: Xvfb did not start" >&2
    exit 1
  fi
done
QT_QPA_PLATFORM=xcb exec "$@"
END
mkdir "$scratch/ctest"
: >"$scratch/ctest/CTestTestfile.cmake"
entry() { # name, CTest's time limit, then VARIABLE=value…, then -- and the runner's arguments
  name="$1" limit="$2"
  shift 2
  settings=""
  while [ "$1" != -- ]; do
    settings="$settings \"$1\""
    shift
  done
  shift
  runner_arguments=""
  for argument; do runner_arguments="$runner_arguments \"$argument\""; done
  cat >>"$scratch/ctest/CTestTestfile.cmake" <<END
add_test($name "sh" "$scratch/entry.sh" "$name"$settings "bash" "$scripts/run-shard.sh" "--reaper" "$reaper"$runner_arguments "$sample" "--gtest_filter=*")
set_tests_properties($name PROPERTIES TIMEOUT $limit)
END
}

# The shard as it runs when nothing ends it, first on its own: which tests it holds.
entry whole 600 SHARD_SAMPLE_END= --
began=$(date +%s)
ctest --test-dir "$scratch/ctest" >/dev/null 2>&1
# The time limits of the cases follow how long that took, here and now: on a machine whose every
# core is busy, a program of the sanitizer build takes seconds to start. `limit`: CTest's, ample
# for any case but those about a limit; `shard`: the runner's own in the case where it runs out,
# long enough for the tests before the hanging one; `ctest`: CTest's in the case where it runs
# out, long enough for the first test to end the program and the runner to say so.
whole=$(($(date +%s) - began + 1))
limit=$((60 + 20 * whole)) shard=$((3 + 5 * whole)) ctest=$((10 + 5 * whole))
[ "$(cat "$scratch/status.whole")" -eq 0 ] || fail "a shard that passes: exit status $(cat "$scratch/status.whole")"
grep -q '^run-shard:' "$scratch/out.whole" && fail "a shard that passes: the runner said something"
passed "$scratch/out.whole" >"$scratch/order"
[ "$(wc -l <"$scratch/order")" -ge 4 ] || fail "a shard that passes: only $(wc -l <"$scratch/order") tests ran"
first=$(sed -n 1p "$scratch/order") second=$(sed -n 2p "$scratch/order") last=$(sed -n '$p' "$scratch/order")
case=$(grep -m1 '/Counted\.Each/' "$scratch/order")
after() { awk -v test="$1" 'seen { print } $0 == test { seen = 1 }' "$scratch/order"; }
sort "$scratch/order" >"$scratch/all"
# Whether this build's sample has LeakSanitizer (the sanitizer build).
if SHARD_SAMPLE_END="$first=leak" ASAN_OPTIONS=detect_leaks=1 "$sample" --gtest_filter="$first" 2>&1 |
  grep -q 'LeakSanitizer: detected memory leaks'; then
  leaks=yes
else
  leaks=no
fi

# The cases. Each names the tests it expects every test but to pass, and the lines the runner
# ("run-shard: FAILED: …") and the end of the test stage must name.
: >"$scratch/cases"
add_case() { # name, the tests that don't pass (one a line), what the runner names, what-failed's lines, then entry()'s
  printf '%s\n' "$1" >>"$scratch/cases"
  printf '%s\n' "$2" | grep . >"$scratch/failing.$1"
  printf '%s\n' "$3" | grep . >"$scratch/names.$1"
  printf '%s\n' "$4" | grep . >"$scratch/ends.$1"
  name="$1"
  shift 4
  entry "$name" "$@"
}
add_case abort "$second" "$second ended the program" "  abort
    $second ended the program" "$limit" SHARD_SAMPLE_END="$second=abort" --
add_case segv_and_exit "$first
$last" "$first ended the program
$last ended the program" "" "$limit" SHARD_SAMPLE_END="$first=segv:$last=exit" --
add_case exit_at_the_end "$last" "$last ended the program" "" "$limit" SHARD_SAMPLE_END="$last=exit" --
# What a test started outlives the program: the runner names it and ends it, as it could hold the
# output open (and the shard with it) or a lock the next tests need.
add_case leftover "$second" "a process a test started was still running when the program ended: sleep 987.654
$second ended the program" "" "$limit" SHARD_SAMPLE_END="$second=orphan" --
add_case left_child "" "a process a test started was still running when the program ended: sleep 987.655" \
  "  left_child
    a process a test started was still running when the program ended: sleep 987.655" \
  "$limit" SHARD_SAMPLE_END="$second=child" --
# In a session of its own, out of the program's process group, it would keep the shard waiting
# for CTest's limit.
add_case left_holding_the_output "" \
  "a process a test started was still running when the program ended, holding its output from outside its process group: sleep 987.656" \
  "  left_holding_the_output
    a process a test started was still running when the program ended, holding its output from outside its process group: sleep 987.656" \
  "$limit" SHARD_SAMPLE_END="$second=detached" --
# Out of its process group, its output closed, as a daemon starts: the runner must still find it,
# or it runs on after the run.
add_case left_apart "" \
  "a process a test started was still running when the program ended, detached from its process group and its output: sleep 987.657" \
  "  left_apart
    a process a test started was still running when the program ended, detached from its process group and its output: sleep 987.657" \
  "$limit" SHARD_SAMPLE_END="$second=apart" --
add_case left_as_a_daemon "" \
  "a process a test started was still running when the program ended, detached from its process group and its output: sleep 987.658" \
  "  left_as_a_daemon
    a process a test started was still running when the program ended, detached from its process group and its output: sleep 987.658" \
  "$limit" SHARD_SAMPLE_END="$second=daemon" --
add_case hang "$second" "$second ran past its time limit" "  hang
    $second ran past its time limit" "$limit" SHARD_SAMPLE_END="$second=hang" TARROW_TEST_TIME_LIMIT=2 --
add_case listing_fails "$first
$(after "$first")" "$first ended the program
the tests after $first did not run: the program's tests could not be listed" "  listing_fails
    the tests after $first did not run: the program's tests could not be listed" \
  "$limit" SHARD_SAMPLE_END="$first=abort" SHARD_SAMPLE_LIST=fail --
# An X shard: the runner lists the tests with the program alone, offscreen, never through the
# X server's wrapper, whose server may be what failed.
add_case listing_without_the_wrapper "$first" "$first ended the program" "" \
  "$limit" SHARD_SAMPLE_END="$first=abort" SHARD_SAMPLE_LIST=offscreen QT_QPA_PLATFORM=xcb -- \
  --wrapper "$scratch/no-listing-wrapper.sh"
add_case failed_parameterised_case "$case" "" "  failed_parameterised_case
    [  FAILED  ] $case, where GetParam() = ${case##*/}" "$limit" SHARD_SAMPLE_FAIL="$case=yes" --
# The program ends after a failed parameterised case, its last: the case is not blamed.
add_case end_after_a_failed_case "$last" "the program ended between two tests, after $last" \
  "  end_after_a_failed_case
    [  FAILED  ] $last, where GetParam() = ${last##*/}
    the program ended between two tests, after $last" \
  "$limit" SHARD_SAMPLE_FAIL="$last=yes" SHARD_SAMPLE_ABORT_AT_END=yes --
add_case failure_after_the_summary "" "the program ended with exit status 3 after its summary" \
  "  failure_after_the_summary
    the program ended with exit status 3 after its summary" "$limit" SHARD_SAMPLE_EXIT=3 --
# The shard's own time runs out in a test that hangs within its time limit: the runner ends it,
# and names it and the tests that never ran, before CTest's limit.
add_case shard_time "$second
$(after "$second")" "$second was still running when the shard's $shard s ran out
never ran: $(after "$second" | tr '\n' ' ' | sed 's/ $//')" "  shard_time
    $second was still running when the shard's $shard s ran out" \
  "$limit" SHARD_SAMPLE_END="$second=hang" RUN_SHARD_SECONDS="$shard" --
if [ "$leaks" = yes ]; then
  add_case leak "" "$second leaks: LeakSanitizer reports a leak at exit when it runs alone" "  leak
    SUMMARY: AddressSanitizer: 48 byte(s) leaked in 1 allocation(s).
    $second leaks: LeakSanitizer reports a leak at exit when it runs alone" \
    "$limit" SHARD_SAMPLE_END="$second=leak" ASAN_OPTIONS=detect_leaks=1 --
else
  echo "The sample has no LeakSanitizer in this build: the leak case is left out."
fi
# CTest's own limit, should the runner's not hold: the end of the stage names the test it was in,
# and what the runner had found before.
entry ctest_time "$ctest" SHARD_SAMPLE_END="$first=abort:$second=hang" RUN_SHARD_SECONDS=$((3 * ctest)) --
# A test that fails ends nothing: the shard's program finishes, nothing runs again.
entry failing_test "$limit" SHARD_SAMPLE_FAIL="$second=yes" --
# A test that says it needs longer than the limit runs to its end.
entry allowed "$limit" SHARD_SAMPLE_END="$second=slow" TARROW_TEST_TIME_LIMIT=1 --

ctest --test-dir "$scratch/ctest" -j 8 -O "$scratch/summary" >/dev/null 2>&1
sh "$scripts/what-failed.sh" "$scratch/ctest/Testing/Temporary/LastTest.log" "$scratch/summary" |
  statusless >"$scratch/what-failed"

while read -r name; do
  before=$failures
  status=$(cat "$scratch/status.$name" 2>/dev/null || echo "none (CTest ended it)")
  [ "$status" != 0 ] || fail "$name: exit status 0"
  sed -n 's/^run-shard: FAILED: //p' "$scratch/out.$name" | statusless >"$scratch/named"
  cmp -s "$scratch/named" "$scratch/names.$name" ||
    fail "$name: the runner named '$(cat "$scratch/named")', expected '$(cat "$scratch/names.$name")'"
  # Every test of the shard ran to its end but those the case stops; no other did.
  sort "$scratch/failing.$name" >"$scratch/ending"
  passed "$scratch/out.$name" | sort >"$scratch/got"
  comm -23 "$scratch/all" "$scratch/ending" >"$scratch/want"
  cmp -s "$scratch/got" "$scratch/want" ||
    fail "$name: passed $(tr '\n' ' ' <"$scratch/got"), expected $(tr '\n' ' ' <"$scratch/want")"
  # The end of the stage names the entry, and what went wrong under it.
  grep -Fxq "  $name" "$scratch/what-failed" || fail "$name: what-failed.sh does not name the entry"
  while IFS= read -r line; do
    grep -Fxq -- "$line" "$scratch/what-failed" || fail "$name: what-failed.sh does not say '$line'"
  done <"$scratch/ends.$name"
  [ "$failures" -eq "$before" ] || sed 's/^/  /' "$scratch/out.$name"
done <"$scratch/cases"

before=$failures
[ "$(cat "$scratch/status.failing_test")" -eq 1 ] ||
  fail "a failing test: exit status $(cat "$scratch/status.failing_test"), expected 1"
grep -q '^run-shard:' "$scratch/out.failing_test" && fail "a failing test: the runner ran something again"
grep -q "^\[  FAILED  \] $second " "$scratch/out.failing_test" || fail "a failing test: no FAILED line for $second"
grep -Fxq "    [  FAILED  ] $second" "$scratch/what-failed" || fail "a failing test: what-failed.sh does not name it"
[ "$failures" -eq "$before" ] || sed 's/^/  /' "$scratch/out.failing_test"

[ "$(cat "$scratch/status.allowed")" -eq 0 ] && passed "$scratch/out.allowed" | sort | cmp -s - "$scratch/all" ||
  { fail "a test that says it needs longer: it did not pass"; sed 's/^/  /' "$scratch/out.allowed"; }

[ -n "$(marked '^sleep 987[.]65[4-8] ')" ] && fail "what a test started still runs: $(marked '^sleep 987[.]65[4-8] ')"

grep -Fxq "  ctest_time (Timeout: CTest ended it in $second)" "$scratch/what-failed" ||
  fail "CTest's own time limit: what-failed.sh does not name the test it ended"
awk '/^  [^ ]/ { entry = $1 } entry == "ctest_time" && /^    / { print }' "$scratch/what-failed" |
  grep -Fxq "    $first ended the program" ||
  fail "CTest's own time limit: what-failed.sh does not name what the runner found before it"
# What CTest's limit may have left running.
for pid in $(marked .); do kill -KILL "$pid" 2>/dev/null; done
grep -Fxq "  whole" "$scratch/what-failed" && fail "a shard that passes: what-failed.sh names it"

if [ "$failures" -gt 0 ]; then
  sed 's/^/  /' "$scratch/what-failed"
  echo "$failures failure(s)"
  exit 1
fi
echo "run-shard.sh: every case passed"
