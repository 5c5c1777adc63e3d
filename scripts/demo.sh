#!/bin/sh
# Builds the library and the capture demo and runs it against simulated
# cameras on a sped-up clock: one exposure saved as build/demo/frame.fits with
# a PNG preview beside it, then a few live frames (where the camera has live
# video). Options go to the demo and override the presets below
# (scripts/demo.sh --help shows them in force).
# ZORVEX_DEMO=PATH runs a demo built elsewhere instead of building one here.
set -e
cd "$(dirname "$0")/.."
if [ -z "${ZORVEX_DEMO:-}" ]; then
    scripts/install-deps.sh
    cmake -S . -B build >/dev/null
    cmake --build build -j "$(nproc)" --target zorvex_demo
    ZORVEX_DEMO=build/examples/zorvex_demo
fi
# Only an unset ZORVEX_SIM plugs the two default cameras: set but empty, it
# plugs none.
: "${ZORVEX_SIM=4005:00000000000000B2,4001:00000000000000A1}"
: "${ZORVEX_TIME_SCALE:=20}"
export ZORVEX_SIM ZORVEX_TIME_SCALE
mkdir -p build/demo
exec "$ZORVEX_DEMO" --output build/demo/frame.fits --live 5 "$@"
