#!/usr/bin/env bash
# Runs every test on a fresh Debian machine: installs what is missing, builds all trees,
# then runs unit tests, the checks of the deliverables, the Wine integration tests and
# the fuzzers (FUZZ_SECONDS each, 30 by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" all
cd "$root/build/native"
if [ -n "${FUZZ_SECONDS:-}" ]; then cmake -DFUZZ_SECONDS="$FUZZ_SECONDS" . >/dev/null; fi
ctest --output-on-failure -j "${JOBS:-2}" "$@"
