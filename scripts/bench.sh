#!/usr/bin/env bash
# Runs the benchmark programs and prints their figures (no pass or fail):
#   driver: unchanged BrlDisplay cost (native), random driver sessions a second (native), display
#           and key latency and idle CPU
#           under Wine, of the 64-bit build and of the 32-bit build as shipped (through the
#           32-bit runner, whose emulation costs come on top; WINE32=0 leaves it out), and for
#           a polling build (sru40drv) and the modular slo80drv key latency with BrlTimer every
#           20 ms, BrlTimer cost and replug time; sru80drv and slo80drv with the host changing its text
#           every 20 ms on a line as fast as the pseudo-terminal and at the port's speed
#           (19200 baud): how far the display falls behind, how long BrlDisplay holds the host;
#   protocol: throughput of the Sorn parser and of the module protocol (native).
#   brailleinput: chord latency under Wine, definition load time (native).
# Usage: scripts/bench.sh [driver|protocol|brailleinput|all]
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
cmake --build "$root/build/bench" -j "$(nproc)" --target bench_unchanged_display bench_driver_latency bench_polling_driver \
  protocol_bench module_protocol_bench bench_modular_latency bench_line_speed bench_definition_load bench_chord_latency random_sessions >/dev/null

if [ "$what" = all ] || [ "$what" = protocol ]; then
  echo "== parser throughput (native) =="
  "$root/build/bench/bench/protocol/protocol_bench"
  "$root/build/bench/bench/models/module_protocol_bench"
fi
if [ "$what" = all ] || [ "$what" = brailleinput ]; then
  echo "== key-definition file load (native) =="
  "$root/build/bench/bench/brailleinput/bench_definition_load"
fi
. "$root/scripts/wine-session.sh"
if [ "$what" = all ] || [ "$what" = brailleinput ]; then
  echo "== braille keyboard of ska24drv under Wine =="
  (
    wine_session_start
    trap wine_session_end EXIT
    "$root/build/bench/bench/brailleinput/bench_chord_latency" "${CHORDS:-300}"
  )
fi
if [ "$what" = all ] || [ "$what" = driver ]; then
  echo "== unchanged BrlDisplay (native) =="
  "$root/build/bench/bench/driver/bench_unchanged_display"
  echo "== random driver sessions (native, one thread of sessions at a time) =="
  "$root/build/bench/tests/driver/random_sessions" "${RANDOM_SESSIONS:-2000}" 1
  echo "== ska24drv under Wine, 64-bit build (dist/win64) =="
  (
    wine_session_start
    trap wine_session_end EXIT
    "$root/build/bench/bench/driver/bench_driver_latency" "${DISPLAY_CHANGES:-1000}" "${KEY_PRESSES:-500}"
    echo "== sru40drv (polling) under Wine =="
    "$root/build/bench/bench/driver/bench_polling_driver" "${POLLED_PRESSES:-200}" "${TIMER_CALLS:-20000}" "${REPLUGS:-50}"
    echo "== slo80drv under Wine =="
    "$root/build/bench/bench/driver/bench_modular_latency" "${MODULAR_KEY_PRESSES:-200}" "${REPLUGS:-50}" "${TIMER_CALLS:-20000}"
    for model in sru80drv slo80drv; do
      echo "== $model under Wine, the host's text changing every 20 ms =="
      "$root/build/bench/bench/driver/bench_line_speed" "${LINE_TEXTS:-3000}" "${LINE_BAUD:-19200}" "$model" \
        "${LINE_TRANSPORTS:-uart,usb,bluetooth}"
    done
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
