#!/bin/sh
# Builds the library and runs the demo against simulated cameras.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target zorvex_demo
: "${ZORVEX_SIM:=4001:00000000000000A1,4005:00000000000000B2}"
export ZORVEX_SIM
build/examples/zorvex_demo "$@"
