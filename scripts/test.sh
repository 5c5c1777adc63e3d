#!/bin/sh
# Builds the library and runs the test suite.
#   scripts/test.sh             the whole suite under the address and undefined-behaviour
#                               sanitizers (g++, Debug) in build-asan/; --sanitize is the same
#   scripts/test.sh --release   plain Release build of the library, the demo and the
#                               benchmarks in build-release/, compiled only (the suite runs
#                               in the sanitizer build and in the clang build)
#   scripts/test.sh --clang     Release build with clang in build-clang/, the whole suite but
#                               the all-types table's region cases and its suites' large-sensor
#                               rows
#   scripts/test.sh --tsan      thread sanitizer in build-tsan/, the tests of the threaded
#                               paths only: those named *Threaded* (ctest label "threaded")
#   scripts/test.sh --fuzz [S]  fuzz targets (clang) in build-fuzz/: every seed of the corpora,
#                               then each target for S seconds (default 30), as many at once
#                               as there are cores
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build-asan; opts="-DZORVEX_SANITIZE=ON -DZORVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"
threaded=""; compilers=""
case "$1" in
  ""|--sanitize)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ;;
  --release)
    dir=build-release; opts="-DCMAKE_BUILD_TYPE=Release -DZORVEX_TESTS=OFF -DZORVEX_BENCH=ON" ;;
  --clang)
    dir=build-clang; opts="-DCMAKE_BUILD_TYPE=Release -DZORVEX_BENCH=OFF"; compilers=clang ;;
  --tsan)
    dir=build-tsan; opts="-DZORVEX_TSAN=ON -DZORVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
    threaded=yes
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ;;
  --fuzz)
    dir=build-fuzz; opts="-DZORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo"; compilers=clang ;;
  *)
    echo "usage: scripts/test.sh [--sanitize | --release | --clang | --tsan | --fuzz [seconds]]" >&2
    exit 2 ;;
esac
jobs=$(nproc)
if [ "$compilers" = clang ]; then export CC=clang CXX=clang++; fi
# Ninja schedules the compiles of all targets as one graph, where make builds
# a program only once every library it links is done: the thread-sanitizer
# build took 209 s with it on two cores and 382 s with make. A directory
# made by another generator is set up anew.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -G Ninja -S . -B "$dir" $opts >/dev/null
if [ -n "$threaded" ]; then
  # The tests named *Threaded* carry the label (tests/CMakeLists.txt).
  cmake --build "$dir" -j "$jobs" --target tests_threaded
  cd "$dir"
  ctest -j "$((2 * jobs))" --output-on-failure --timeout 600 -L threaded --no-tests=error || {
    ../scripts/failed-output.sh; exit 8; }
  exit 0
fi
cmake --build "$dir" -j "$jobs"
[ "$1" = --release ] && exit 0
cd "$dir"
# Three slots a core, a case taking two: a third case runs while two wait on
# the sped-up clock or for a frame (on two cores the sanitizer suite took 779 s
# so, 955 s with two slots a core, and no less with four). Optimised, the
# cases wait more than they compute: the clang build gets six (on two cores
# its suite took 243 s so, 302 s with four).
slots=3
[ "$1" = --clang ] && slots=6
# The clang build leaves out the all-types table's region cases and the
# large-sensor rows of the suites over every type (Types/...LargeSensor),
# which the sanitizer build runs in full: they were a third of the clang
# suite's time, whole frames of the largest cameras once more, whose fresh
# pages cost the kernel as much optimised as not.
# A failure's output is printed again at the end, where a log cut to its
# tail keeps it.
if [ "$1" = --clang ]; then
  ctest -j "$((slots * jobs))" --output-on-failure --timeout 300 -E '^Types/(RegionTable[.]|.*LargeSensor)' || {
    ../scripts/failed-output.sh; exit 8; }
else
  ctest -j "$((slots * jobs))" --output-on-failure --timeout 300 || { ../scripts/failed-output.sh; exit 8; }
fi
if [ "$1" = --fuzz ]; then
  seconds=${2:-30}
  # New inputs go to a scratch directory per target; the kept corpus only seeds.
  scratch=$(mktemp -d)
  export seconds scratch
  ls fuzz | sed -n 's/^fuzz_//p' | xargs -P "$jobs" -n 1 sh -c '
    mkdir "$scratch/$1"
    if ! "fuzz/fuzz_$1" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$scratch/$1" \
        "../fuzz/corpus/$1" >"fuzz-$1.log" 2>&1; then
      tail -n 60 "fuzz-$1.log"
      echo "fuzz target $1 found a fault (input saved in $PWD/)"
      exit 255
    fi' sh
  rm -rf "$scratch"
  for log in fuzz-*.log; do
    name=$(basename "$log" .log | sed 's/^fuzz-//')
    echo "fuzz $name: $(grep '^stat::number_of_executed_units' "$log" | sed 's/.*: *//') executions in ${seconds}s"
  done
fi
