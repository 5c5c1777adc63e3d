#!/bin/sh
# Prints again the output of the tests the last ctest run in the current
# build directory failed (the gtest lines from each test's first failure on,
# 80 at most), so that a log cut to its tail still shows why.
log=Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); n = 0; first = 0; next }
  /^Test [A-Za-z ]+\.$/ {
    if ($0 != "Test Passed.") {
      print "==== " name " (" $0 ")"
      from = first > 0 ? first : 1
      to = n < from + 79 ? n : from + 79
      for (i = from; i <= to; ++i) print lines[i]
    }
    n = 0; first = 0; next
  }
  { lines[++n] = $0; if (first == 0 && /Failure|FAILED|Timeout|Sanitizer|ERROR/) first = n }
' "$log"
