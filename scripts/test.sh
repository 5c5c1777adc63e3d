#!/bin/sh
# Builds the library and runs the test suite.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  address and undefined-behaviour sanitizers in build-asan/
#   scripts/test.sh --clang     Release build with clang in build-clang/
#   scripts/test.sh --tsan      thread sanitizer in build-tsan/, the tests of the threaded
#                               paths only (stream reader, ring, PCIe, queue, platform waits,
#                               frame reads with the records' workers and hot-plug removal)
#   scripts/test.sh --fuzz [S]  fuzz targets (clang) in build-fuzz/: every seed of the corpora,
#                               then each target for S seconds (default 30)
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build; opts=""; threaded=""; compilers=""
case "$1" in
  --sanitize)
    dir=build-asan; opts="-DZORVEX_SANITIZE=ON -DZORVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ;;
  --clang)
    dir=build-clang; opts="-DCMAKE_BUILD_TYPE=Release -DZORVEX_BENCH=OFF"; compilers=clang ;;
  --tsan)
    dir=build-tsan; opts="-DZORVEX_TSAN=ON -DZORVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
    threaded='^(RingTest|Products/RecoveryTest|SingleTest|EndToEndTest|Cameras/CameraTest|LifecycleTest'
    threaded="$threaded|PcieStreamTest|PcieLiveTest|PcieFifoTest|PcieSingleTest|UnlockImageQueue|Events|DeviceIoTest"
    threaded="$threaded|Workers|HotPlugRemoval|LiveFrame|SingleFrame|CaptureLoop|Lifetime|K28/LifetimeStreaming)\\."
    threaded="$threaded|^Models/K28ApiFrames\\.[A-Za-z]+/4001\$|^Families/UncooledFamily\\.|^CommonApiLargeSensor\\."
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ;;
  --fuzz)
    dir=build-fuzz; opts="-DZORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo"; compilers=clang ;;
esac
jobs=$(nproc)
if [ "$compilers" = clang ]; then export CC=clang CXX=clang++; fi
cmake -S . -B "$dir" $opts >/dev/null
if [ -n "$threaded" ]; then
  cmake --build "$dir" -j "$jobs" --target test_stream test_pcie test_transport test_platform test_capture \
    test_k28api test_sensorcapture test_usb3common
  cd "$dir" && exec ctest -j "$jobs" --output-on-failure --timeout 600 -R "$threaded"
fi
cmake --build "$dir" -j "$jobs"
cd "$dir"
ctest -j "$jobs" --output-on-failure --timeout 300
if [ "$1" = --fuzz ]; then
  seconds=${2:-30}
  for target in fuzz/fuzz_*; do
    name=$(basename "$target" | sed 's/^fuzz_//')
    corpus=$(mktemp -d)
    log="fuzz-$name.log"
    # New inputs go to a scratch directory; the kept corpus only seeds.
    if ! "$target" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 "$corpus" \
        "../fuzz/corpus/$name" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz target $name found a fault (input saved in $dir/)"
      exit 1
    fi
    echo "fuzz $name: $(grep '^stat::number_of_executed_units' "$log" | sed 's/.*: *//') executions in ${seconds}s"
    rm -rf "$corpus"
  done
fi
