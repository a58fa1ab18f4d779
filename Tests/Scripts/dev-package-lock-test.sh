#!/bin/sh
# Scripts/dev while another package manager holds the package database (on a fresh machine, the
# daily upgrade): it says it waits, installs once the database is free, and when it stays held
# gives up once the time given has passed, with a sentence that says what to do. A failure of another kind is
# shown at once. Stand-ins first on PATH: dpkg-query (cmake missing), apt-cache, apt-get (the
# lock held for its first tries), sudo, cmake (nothing is built) and sleep (no wait).
#   dev-package-lock-test.sh DEV-SCRIPT
set -u
dev="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
# Seconds one run may take before it counts as a hang: it takes a few (sleep does not wait), and
# CTest allows the whole script 1200.
patience=300
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'END'
#!/bin/sh
for package; do :; done
[ "$package" = cmake ] && exit 1
printf 'install ok installed'
END
# As apt-get says it: the holder is named only by a try that does not wait for the lock.
cat >"$scratch/bin/apt-get" <<END
#!/bin/sh
echo "\$*" >>"$scratch/calls"
tries=\$(wc -l <"$scratch/calls")
if [ "\$tries" -le "\$LOCKED_TRIES" ]; then
  case " \$* " in
    *" DPkg::Lock::Timeout=0 "*)
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2 ;;
  esac
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
[ -z "\$OTHER_FAILURE" ] && exit 0
echo "E: \$OTHER_FAILURE" >&2
exit 100
END
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/apt-cache"
printf '#!/bin/sh\nexec "$@"\n' >"$scratch/bin/sudo"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/sleep"
chmod +x "$scratch/bin/"*

# One case: the tries the lock is held for, another failure's text (or nothing), the seconds to
# wait, the exit status expected, a line its output must hold and one it must not.
run_case() { # name, locked tries, other failure, wait, expected status, line, absent line
  name="$1"
  rm -f "$scratch/calls"
  LOCKED_TRIES="$2" OTHER_FAILURE="$3" TARROW_LOCK_WAIT="$4" PATH="$scratch/bin:$PATH" timeout "$patience" \
    bash "$dev" hook >"$scratch/out" 2>&1 </dev/null
  status=$?
  before=$failures
  if [ "$status" -eq 124 ]; then
    fail "$name: still running after $patience s"
  else
    [ "$status" -eq "$5" ] || fail "$name: exit status $status, expected $5"
  fi
  grep -Fq -- "$6" "$scratch/out" || fail "$name: no line '$6' in its output"
  [ -z "$7" ] || ! grep -Fq -- "$7" "$scratch/out" || fail "$name: '$7' in its output"
  grep -q 'install .*cmake' "$scratch/calls" 2>/dev/null || fail "$name: apt-get was never asked to install cmake"
  if [ "$failures" -gt "$before" ]; then
    sed 's/^/  out: /' "$scratch/out"
    sed 's/^/  apt-get /' "$scratch/calls" 2>/dev/null
  fi
}

run_case "a lock held for two tries" 2 "" 600 0 \
  "another package manager is using the package database; waiting for it, up to 600 s:" "Let it finish"
[ "$(grep -c 'waiting for it' "$scratch/out")" -eq 1 ] || fail "a lock held for two tries: the wait is not said once"
# Both of apt's lines, the holder's first, stand indented under it.
grep -A2 'waiting for it' "$scratch/out" | sed 1d >"$scratch/apt-lines"
grep -q '^  E: Could not get lock .* held by process 4242' "$scratch/apt-lines" && ! grep -qv '^  E: ' "$scratch/apt-lines" ||
  fail "a lock held for two tries: apt's lines are not indented under the wait: $(cat "$scratch/apt-lines")"
run_case "a lock that stays held" 1000000 "" 2 1 \
  "Scripts/dev: another package manager, unattended-upgr (process 4242), still holds the package database after 2 s:" ""
# apt's lines stand under the sentence, each indented; what to do follows them.
sed -n '/still holds the package database/,/^Let it finish/p' "$scratch/out" | sed '1d;$d' >"$scratch/apt-lines"
[ "$(grep -c . "$scratch/apt-lines")" -eq 2 ] && ! grep -qv '^  E: ' "$scratch/apt-lines" ||
  fail "a lock that stays held: apt's lines are not the two of its last try, indented: $(cat "$scratch/apt-lines")"
# The hint finds whichever package manager it is: apt, dpkg, the daily upgrade or PackageKit.
hint=$(sed -n "s/^Let it finish (ps -e -o pid,etime,args | grep -E '\([^']*\)' shows it), then run Scripts\/dev again\.$/\1/p" "$scratch/out")
[ -n "$hint" ] || fail "a lock that stays held: no hint in its output"
for holder in "  812 01:10 /usr/bin/python3 /usr/bin/unattended-upgrade --download-only" \
  "  907 00:42 /usr/libexec/packagekitd" "  990 00:03 /usr/bin/dpkg --configure -a" \
  " 1004 00:01 apt-get install -y cmake"; do
  printf '%s\n' "$holder" | grep -Eq -- "$hint" || fail "a lock that stays held: its hint '$hint' does not show '$holder'"
done
run_case "another failure" 0 "Unable to locate package cmake" 600 1 "E: Unable to locate package cmake" \
  "waiting for it"
[ "$(wc -l <"$scratch/calls")" -eq 1 ] || fail "another failure: apt-get was tried again"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "Scripts/dev: every package lock case passed"
