#!/bin/sh
# The shared library must export C functions only: no mangled C++ names.
lib="$1"
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
cxx=$(echo "$symbols" | grep '^_Z' || true)
if [ -n "$cxx" ]; then
  echo "C++ symbols exported:"; echo "$cxx" | head -20; exit 1
fi
# Every function the public headers declare must be exported, and so must the
# two entry points a host looks up to load the library as its camera plug-in.
# One pass over both lists: a process per name made this check one of the
# suite's slowest.
plugin="sbPlugInName2 sbPlugInFactory2"
wanted=$( (grep -h '^ZORVEX_API' "$2"/*.h | grep -o 'ZORVEX_API[^(]*(' | sed 's/.*[ *]\([A-Za-z0-9_]*\)[ ]*($/\1/'
  printf '%s\n' $plugin) | sort -u)
missing=$(printf '%s\n' "$wanted" | grep -vxF "$symbols" || true)
if [ -n "$missing" ]; then
  echo "$missing" | sed 's/^/missing export: /'; exit 1
fi
