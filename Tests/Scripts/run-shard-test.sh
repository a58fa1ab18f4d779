#!/bin/sh
# run-shard.sh against a small GoogleTest program (ShardSample) whose tests can end it: in each
# case the tests that ended the program are named, every other test of the shard still runs (in
# a new process), none of another shard does, and the status says something went wrong.
#   run-shard-test.sh RUN-SHARD SAMPLE-PROGRAM
set -u
runner="$1" sample="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}
passed() { sed -n 's/^\[       OK \] \([^ ]*\) .*/\1/p' "$1"; }

# Runs the sample's middle shard of three; SHARD_SAMPLE_END and SHARD_SAMPLE_FAIL say what its tests do.
shard() { # output file
  GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=1 bash "$runner" "$sample" --gtest_filter='*' >"$1" 2>&1
}

# The shard as it runs when nothing ends it.
SHARD_SAMPLE_END= SHARD_SAMPLE_FAIL= shard "$scratch/whole"
status=$?
[ "$status" -eq 0 ] || fail "a shard that passes: exit status $status"
grep -q '^run-shard:' "$scratch/whole" && fail "a shard that passes: the runner said something"
passed "$scratch/whole" >"$scratch/order"
[ "$(wc -l <"$scratch/order")" -ge 4 ] || fail "a shard that passes: only $(wc -l <"$scratch/order") tests ran"
first=$(sed -n 1p "$scratch/order") second=$(sed -n 2p "$scratch/order") last=$(sed -n '$p' "$scratch/order")
sort "$scratch/order" >"$scratch/all"

# One case: what ends which tests, then the tests expected to have ended the program.
run_case() { # name, SHARD_SAMPLE_END, the tests that end it (one a line)
  name="$1" ends="$2" expected="$3"
  SHARD_SAMPLE_END="$ends" SHARD_SAMPLE_FAIL= shard "$scratch/out"
  status=$?
  before=$failures
  [ "$status" -ne 0 ] || fail "$name: exit status 0"
  sed -n 's/^run-shard: the program ended in: //p' "$scratch/out" >"$scratch/named"
  [ "$(cat "$scratch/named")" = "$expected" ] || fail "$name: named '$(cat "$scratch/named")', expected '$expected'"
  # Every test of the shard ran to its end but those that ended the program; no other did.
  printf '%s\n' "$expected" | sort >"$scratch/ending"
  passed "$scratch/out" | sort >"$scratch/got"
  comm -23 "$scratch/all" "$scratch/ending" >"$scratch/want"
  cmp -s "$scratch/got" "$scratch/want" || fail "$name: passed $(tr '\n' ' ' <"$scratch/got"), expected $(tr '\n' ' ' <"$scratch/want")"
  [ "$failures" -eq "$before" ] || sed 's/^/  /' "$scratch/out"
}

run_case "an abort in the shard's second test" "$second=abort" "$second"
run_case "a signal in its first test and an exit in its last" "$first=segv:$last=exit" "$first
$last"
run_case "an exit in its last test, with no test after it" "$last=exit" "$last"

# A test that fails ends nothing: the shard's program finishes, nothing runs again.
SHARD_SAMPLE_END= SHARD_SAMPLE_FAIL="$second=yes" shard "$scratch/out"
status=$?
[ "$status" -eq 1 ] || fail "a failing test: exit status $status, expected 1"
grep -q '^run-shard:' "$scratch/out" && fail "a failing test: the runner ran something again"
grep -q "^\[  FAILED  \] $second " "$scratch/out" || fail "a failing test: no FAILED line for $second"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "run-shard.sh: every case passed"
