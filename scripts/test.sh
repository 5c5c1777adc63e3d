#!/bin/sh
# Builds the library and runs the test suite.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  address and undefined-behaviour sanitizers in build-asan/
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build; opts=""
if [ "$1" = "--sanitize" ]; then
  dir=build-asan; opts="-DZORVEX_SANITIZE=ON -DZORVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fi
jobs=$(nproc)
cmake -S . -B "$dir" $opts >/dev/null
cmake --build "$dir" -j "$jobs"
cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300
