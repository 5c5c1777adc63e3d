#!/bin/sh
# Builds the library and the capture demo and runs it against simulated
# cameras on a sped-up clock: one exposure saved as build/demo/frame.fits with
# a PNG preview beside it, then a few live frames. Options go to the demo
# (scripts/demo.sh --help).
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target zorvex_demo
: "${ZORVEX_SIM:=4005:00000000000000B2,4001:00000000000000A1}"
: "${ZORVEX_TIME_SCALE:=20}"
export ZORVEX_SIM ZORVEX_TIME_SCALE
mkdir -p build/demo
build/examples/zorvex_demo --output build/demo/frame.fits --live 5 "$@"
