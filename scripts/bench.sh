#!/usr/bin/env bash
# Runs the benchmark programs and prints their figures (no pass or fail):
#   driver: unchanged BrlDisplay cost (native), display and key latency and idle CPU
#           under Wine, of the 64-bit build and of the 32-bit build as shipped (through the
#           32-bit runner, whose emulation costs come on top; WINE32=0 leaves it out);
#   protocol: parser throughput (native).
# Usage: scripts/bench.sh [driver|protocol|all]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" win64
if [ "${WINE32:-1}" = 1 ]; then
  "$root/scripts/wine32.sh" setup
  "$root/scripts/build.sh" win32
fi
"$root/scripts/build.sh" bench >/dev/null 2>&1 || true   # configures the tree
cmake --build "$root/build/bench" -j "$(nproc)" --target bench_unchanged_display bench_driver_latency protocol_bench >/dev/null

if [ "$what" = all ] || [ "$what" = protocol ]; then
  echo "== parser throughput (native) =="
  "$root/build/bench/bench/protocol/protocol_bench"
fi
if [ "$what" = all ] || [ "$what" = driver ]; then
  echo "== unchanged BrlDisplay (native) =="
  "$root/build/bench/bench/driver/bench_unchanged_display"
  . "$root/scripts/wine-session.sh"
  echo "== ska24drv under Wine, 64-bit build (dist/win64) =="
  (
    wine_session_start
    trap wine_session_end EXIT
    "$root/build/bench/bench/driver/bench_driver_latency" "${DISPLAY_CHANGES:-1000}" "${KEY_PRESSES:-500}"
  )
  if [ "${WINE32:-1}" = 1 ]; then
    echo "== ska24drv under the 32-bit runner (Wine under qemu-i386), 32-bit build (dist/win32) =="
    (
      wine32_session_start
      trap wine32_session_end EXIT
      "$root/build/bench/bench/driver/bench_driver_latency" "${DISPLAY_CHANGES:-1000}" "${KEY_PRESSES:-500}"
    )
  fi
fi
