#!/bin/sh
# Builds the library of an earlier revision (default 6fc9385) for the
# benchmarks that measure ours beside it (bench/usual_loop_bench.cpp), and
# prints the path of its libzorvex.so:
#   export ZORVEX_BASELINE_LIBRARY=$(scripts/baseline_library.sh [REVISION])
# The revision is checked out as a git worktree in build-baseline-REVISION/src
# (ignored, as every build-* folder) and built in build-baseline-REVISION/build
# (Release, the library alone); a second call reuses both. JOBS caps the
# build's parallel jobs.
set -e
cd "$(dirname "$0")/.."
rev=$(git rev-parse --short "${1:-6fc9385}^{commit}")
dir=$PWD/build-baseline-$rev
if [ ! -d "$dir/src" ]; then
  git worktree add --detach "$dir/src" "$rev" >&2
fi
cmake -G Ninja -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DZORVEX_TESTS=OFF -DZORVEX_BENCH=OFF \
  >/dev/null
cmake --build "$dir/build" -j "${JOBS:-$(nproc)}" --target zorvex >&2
echo "$dir/build/libzorvex.so"
