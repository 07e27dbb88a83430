#!/usr/bin/env bash
# Benchmark of Blendor's merge: builds the bench tree (Release, no sanitizers) and the
# 64-bit Windows tree, then times merges of 5,000, 50,000 and 200,000 entries by the
# engine natively, by Blendor.exe under Wine and by crudini --merge.
# Extra arguments go to the benchmark program (e.g. --sizes 5000,50000 --no-crudini).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" bench
"$root/scripts/build.sh" win64

prefix=$root/build/win64/wine/prefix
"$root/scripts/wineprefix.sh" "$prefix" "$root/build/win64/wine/ports"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# One server for all runs; ended afterwards only if this script started it (a second
# server for the same prefix exits at once).
wineserver -p -f >/dev/null 2>&1 &
server=$!
sleep 1
started=0
if kill -0 "$server" 2>/dev/null; then started=1; fi
trap 'if [ $started = 1 ]; then wineserver -k >/dev/null 2>&1 || true; fi' EXIT

work=$root/build/bench/blendor-work
rm -rf "$work"
"$root/build/bench/bench/blendor/blendor_bench" --exe "$root/dist/win64/Blendor.exe" --work "$work" "$@"
