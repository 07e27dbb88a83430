#!/usr/bin/env bash
# Runs the benchmark programs and prints their figures (no pass or fail):
#   driver: unchanged BrlDisplay cost (native), display and key latency and idle CPU
#           under Wine, and for the modular slo80drv key latency with BrlTimer every 20 ms,
#           the CPU time of a BrlTimer call and replug to image; protocol: throughput of the
#           Sorn parser and of the module protocol (native).
# Usage: scripts/bench.sh [driver|protocol|all]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" win64
"$root/scripts/build.sh" bench >/dev/null 2>&1 || true   # configures the tree
cmake --build "$root/build/bench" -j "$(nproc)" --target bench_unchanged_display bench_driver_latency protocol_bench module_protocol_bench bench_modular_latency >/dev/null

if [ "$what" = all ] || [ "$what" = protocol ]; then
  echo "== parser throughput (native) =="
  "$root/build/bench/bench/protocol/protocol_bench"
  "$root/build/bench/bench/models/module_protocol_bench"
fi
if [ "$what" = all ] || [ "$what" = driver ]; then
  echo "== unchanged BrlDisplay (native) =="
  "$root/build/bench/bench/driver/bench_unchanged_display"
  echo "== ska24drv under Wine =="
  . "$root/scripts/wine-session.sh"
  wine_session_start
  trap wine_session_end EXIT
  "$root/build/bench/bench/driver/bench_driver_latency" "${DISPLAY_CHANGES:-1000}" "${KEY_PRESSES:-500}"
  echo "== slo80drv under Wine =="
  "$root/build/bench/bench/driver/bench_modular_latency" "${MODULAR_KEY_PRESSES:-200}" "${REPLUGS:-50}"
fi
