#!/bin/sh
# Names what failed in a CTest run once more, for the end of a long log: each failed entry (a
# shard, a script test), with CTest's word for it when it is not a plain failure (Timeout,
# SEGFAULT, …), and under it each failed GoogleTest case (parameterised ones with their
# parameter), each sanitizer's summary, what the shard runner named (a test that ended the
# program or ran past its time limit, a failing exit after the summary, a leak's test, tests that
# never ran) and each failed script check. An entry CTest ended at its own time limit names the
# test it was in, and what the runner had found before.
#   what-failed.sh LAST-TEST-LOG [CTEST-OUTPUT]
#     LAST-TEST-LOG: Testing/Temporary/LastTest.log of the build folder; CTEST-OUTPUT: what
#     ctest printed (ctest -O FILE), which holds its word for each failure.
set -eu
log="$1" output="${2:-/dev/null}"
[ -f "$log" ] || exit 0
[ -f "$output" ] || output=/dev/null

echo
echo "What failed:"
awk '
  # The summary ctest printed: "	 12 - TarrowTests.3 (Timeout)".
  FILENAME == ARGV[1] {
    if ($0 ~ /^The following tests FAILED:/) listing = 1
    else if (listing && match($0, /^[ \t]+[0-9]+ - [^ ]+ \(.*\)$/)) {
      line = $0
      sub(/^[ \t]+[0-9]+ - /, "", line)
      name = line
      sub(/ \(.*$/, "", name)
      why = line
      sub(/^[^ ]+ \(/, "", why)
      sub(/\)$/, "", why)
      reason[name] = why
    } else listing = 0
    next
  }
  function note(text) {
    if (!(text in seen)) {
      seen[text] = 1
      notes[++count] = text
    }
  }
  /^[0-9]+\/[0-9]+ Test: / {
    entry = $0
    sub(/^[0-9]+\/[0-9]+ Test: /, "", entry)
    count = 0
    split("", seen)
    running = ""
    next
  }
  /^Test Failed\.$/ { failed = 1; next }
  /^Test Passed\.$/ { failed = 0; next }
  /^"[^"]+" end time: / {
    if (failed) {
      why = reason[entry]
      if (why == "Timeout" && running != "") why = "Timeout: CTest ended it in " running
      print "  " entry (why != "" && why != "Failed" ? " (" why ")" : "")
      for (i = 1; i <= count; ++i) print "    " notes[i]
    }
    failed = 0
    next
  }
  /^\[ RUN      \] / { running = substr($0, 14); next }
  /^\[ +(OK|FAILED|SKIPPED) +\] [^ ]+ \([0-9]+ ms\)$/ { running = "" }
  # A failed case: "[  FAILED  ] Suite.Test (5 ms)", a parameterised one with ", where GetParam() = …",
  # each also in the summary list without its time.
  /^\[  FAILED  \] [^ ,]+\.[^ ,]+( \([0-9]+ ms\)$|, where |$)/ {
    line = $0
    sub(/ \([0-9]+ ms\)$/, "", line)
    if (line ~ /, where /) running = ""
    note(line)
    next
  }
  /^SUMMARY: [A-Za-z]+Sanitizer/ { note($0); next }
  # What the runner found, said at once and again at its end: CTest may have ended it between.
  /^run-shard: (found|FAILED): / { line = $0; sub(/^run-shard: [a-zA-Z]+: /, "", line); note(line); next }
  /^FAIL: / { note($0); next }
' "$output" "$log"
