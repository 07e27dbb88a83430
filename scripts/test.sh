#!/usr/bin/env bash
# Runs every test on a fresh Debian machine: installs what is missing, builds all trees,
# then runs unit tests, the checks of the deliverables, the Wine integration tests and
# the fuzzers (FUZZ_SECONDS each, 30 by default). The Wine tests run against both the 64-bit
# and the shipped 32-bit build (ctest -L wine32 runs the 32-bit ones alone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The 32-bit runner for the tests of the shipped 32-bit files (unpacked into a cache folder,
# never installed); refuses when its Wine is not the machine's version.
"$root/scripts/wine32.sh" setup
"$root/scripts/build.sh" all
cd "$root/build/native"
if [ -n "${FUZZ_SECONDS:-}" ]; then cmake -DFUZZ_SECONDS="$FUZZ_SECONDS" . >/dev/null; fi
ctest --output-on-failure -j "${JOBS:-2}" "$@"
