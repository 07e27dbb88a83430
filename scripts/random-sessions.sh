#!/usr/bin/env bash
# Random driver sessions by the million: builds random_sessions in the Release tree (no
# sanitizers) and runs SESSIONS sessions per generation from FIRST_SEED on, split over JOBS
# processes. Prints each process's rate and every failing session (seed, what failed, how to
# run it again, what it did and the driver's log); exits 1 when any failed.
# Usage: scripts/random-sessions.sh [sessions per generation, default 1000000] [first seed, default 1]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sessions=${1:-1000000}
first=${2:-1}
jobs=${JOBS:-$(nproc)}
"$root/scripts/build.sh" bench >/dev/null 2>&1 || true   # configures the tree
cmake --build "$root/build/bench" -j "$jobs" --target random_sessions >/dev/null
program="$root/build/bench/tests/driver/random_sessions"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
per=$(( (sessions + jobs - 1) / jobs ))
pids=()
for generation in reader polling modular; do
  for ((j = 0; j < jobs; j++)); do
    "$program" "$per" $((first + j * per)) "$generation" >"$out/$generation-$j.txt" 2>&1 &
    pids+=($!)
  done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$out"/*.txt
exit $status
