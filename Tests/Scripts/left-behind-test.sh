#!/bin/sh
# left-behind.sh around a run of a shard, in stand-ins for the run's home, the account's own home
# (from /etc/passwd) and /tmp: a planted test that writes the account's own home, as a program
# that falls back to it when HOME is empty does, passes in its shard, and the check names the
# file and fails. So do a new file in /tmp and a new folder in the run's home (named once, not
# what it holds). What is left alone: the run's own folder, another run's (tarrow-tests.*), the
# checkout (a clone in the home), a file that was there before and changed, and another account's
# new file.
#   left-behind-test.sh SCRIPTS-FOLDER REAPER SAMPLE-PROGRAM
set -u
scripts="$1" reaper="$2" sample="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

home="$scratch/run/home" own="$scratch/passwd-home" tmp="$scratch/tmp"
mkdir -p "$home" "$own/checkout" "$tmp/tarrow-tests.AbC123" "$scratch/run/tmp"
echo "umask 022" >"$own/.profile"
leavings() { bash "$scripts/left-behind.sh" "$@"; }
leavings note "$scratch/state" --except "$scratch/run/tmp" --except "$own/checkout" "$home" "$own" "$tmp"

env TMPDIR="$scratch/run/tmp" GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=1 SHARD_SAMPLE_END="Sample.B=write" \
  SHARD_SAMPLE_WRITE="$own/.config-left" bash "$scripts/run-shard.sh" --reaper "$reaper" "$sample" \
  --gtest_filter='Sample.*' >"$scratch/shard" 2>&1 ||
  fail "the planted test's shard: exit status $?, expected 0"
grep -q '^\[       OK \] Sample.B ' "$scratch/shard" || fail "the planted test did not run: $(cat "$scratch/shard")"
mkdir -p "$home/.cache/fontconfig"
echo cache >"$home/.cache/fontconfig/entry"
echo left >"$tmp/tarrow-left"
echo "alias ll='ls -l'" >>"$own/.profile"
echo mine >"$scratch/run/tmp/own"
echo theirs >"$tmp/tarrow-tests.AbC123/theirs"
echo built >"$own/checkout/built"
if [ "$(id -u)" -eq 0 ]; then
  echo other >"$tmp/another-accounts"
  chown nobody "$tmp/another-accounts"
fi

leavings check "$scratch/state" "$(id -un)" >"$scratch/named"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
printf '%s\n' "$home/.cache" "$own/.config-left" "$tmp/tarrow-left" | LC_ALL=C sort >"$scratch/expected"
cmp -s "$scratch/named" "$scratch/expected" ||
  fail "named '$(cat "$scratch/named")', expected '$(cat "$scratch/expected")'"

# Nothing new since: nothing named, and it passes.
leavings note "$scratch/again" --except "$scratch/run/tmp" "$home" "$own" "$tmp"
leavings check "$scratch/again" "$(id -un)" >"$scratch/named"
status=$?
[ "$status" -eq 0 ] && [ ! -s "$scratch/named" ] ||
  fail "nothing new: exit status $status, named '$(cat "$scratch/named")'"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "left-behind.sh: every case passed"
