#!/usr/bin/env bash
# Benchmark of Blendor's merge: builds the bench tree (Release, no sanitizers) and the
# 64-bit Windows tree, then times merges of 5,000, 50,000 and 200,000 entries by the
# engine natively, by Blendor.exe under Wine and by crudini --merge; then the merge of a
# window-class table of 10,000 classes into one of 10,000.
# Extra arguments go to the benchmark program (e.g. --sizes 5000,50000 --no-crudini).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" bench
"$root/scripts/build.sh" win64

. "$root/scripts/wine-session.sh"
wine_session_start
trap wine_session_end EXIT

work=$root/build/bench/blendor-work
rm -rf "$work"
echo "Standard merge:"
"$root/build/bench/bench/blendor/blendor_bench" --exe "$root/dist/win64/Blendor.exe" --work "$work" "$@"

echo "Class-table merge:"
"$root/build/bench/bench/blendor/blendor_class_bench" --exe "$root/dist/win64/Blendor.exe" --work "$work"
