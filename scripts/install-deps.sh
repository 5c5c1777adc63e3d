#!/bin/sh
# Installs the Debian packages the build needs; does nothing when all are present.
set -e
PACKAGES="cmake ninja-build g++ make libgtest-dev libbenchmark-dev libopencv-core-dev \
libopencv-imgproc-dev libopencv-imgcodecs-dev libcjson-dev libcfitsio-dev clang libclang-rt-14-dev lld"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
