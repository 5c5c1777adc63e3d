#!/bin/sh
# Builds the library and the capture demo and runs it against simulated
# cameras on a sped-up clock: one exposure saved as build/demo/frame.fits with
# a PNG preview beside it, then a few live frames (where the camera has live
# video). Options go to the demo and override the presets below
# (scripts/demo.sh --help shows them in force, without building).
# ZORVEX_DEMO=PATH runs a demo built elsewhere instead of building one here;
# ZORVEX_BUILD_JOBS=N builds with N jobs (default: one a processor).
set -e
cd "$(dirname "$0")/.."
# Only an unset ZORVEX_SIM plugs the two default cameras: set but empty, it
# plugs none.
: "${ZORVEX_SIM=4005:00000000000000B2,4001:00000000000000A1}"
: "${ZORVEX_TIME_SCALE:=20}"
export ZORVEX_SIM ZORVEX_TIME_SCALE
BUILT=build/examples/zorvex_demo
PRESETS="--output build/demo/frame.fits --live 5"

for arg in "$@"; do
    case "$arg" in
    -h | --help) help=1 ;;
    esac
done
if [ -n "${help:-}" ]; then
    echo "scripts/demo.sh [options]: builds the capture demo in build/ (unless ZORVEX_DEMO=PATH names"
    echo "one; ZORVEX_BUILD_JOBS=N sets the build's job count) and runs it with these options."
    if [ -z "${ZORVEX_DEMO:-}" ] && [ -x "$BUILT" ]; then ZORVEX_DEMO=$BUILT; fi
    if [ -z "${ZORVEX_DEMO:-}" ]; then
        echo "The demo is not built yet: scripts/demo.sh without --help builds it, and its"
        echo "options are listed here from then on."
        exit 0
    fi
    echo
    exec "$ZORVEX_DEMO" $PRESETS "$@"
fi

if [ -z "${ZORVEX_DEMO:-}" ]; then
    jobs=${ZORVEX_BUILD_JOBS:-$(nproc)}
    case "$jobs" in
    '' | *[!0-9]* | 0)
        echo "scripts/demo.sh: ZORVEX_BUILD_JOBS needs a number of jobs from 1, not '$jobs'" >&2
        exit 2
        ;;
    esac
    scripts/install-deps.sh
    cmake -S . -B build >/dev/null
    cmake --build build -j "$jobs" --target zorvex_demo
    ZORVEX_DEMO=$BUILT
fi
mkdir -p build/demo
exec "$ZORVEX_DEMO" $PRESETS "$@"
