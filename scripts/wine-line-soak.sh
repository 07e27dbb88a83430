#!/usr/bin/env bash
# Long runs of the random sessions against the real drivers under Wine, the display taking the
# bytes at the speed the driver set on its port, behind each transport in turn (a UART whose
# pulled cable only quiets the line, a USB bridge, a Bluetooth link handing bytes on in bursts).
# Prints one line per session and, at the end, every failure with the command that replays it
# (the whole log of a failing session goes to build/session-logs/MODEL-BUILD-TRANSPORT-SEED.log).
#
#   scripts/wine-line-soak.sh [--build win64|win32] [--model NAME]... [--transport NAME]...
#                             [--seeds LIST] [--sessions N] [--first-seed S] [--minutes M]
#     --build      the 64-bit build (default) or the shipped 32-bit one under the 32-bit runner
#     --model      a model of the model table (default: ska24drv, sru80drv and slo64drv)
#     --transport  uart, usb or bluetooth (default: all three, each seed behind each)
#     --seeds      these seeds: 7 or 1,5,10-19 (a failing seed is replayed this way)
#     --sessions   N seeds a round from --first-seed (default 50 from a random first seed)
#     --minutes    further rounds of new seeds until M minutes have passed (default: one round)
#
# Uses the build trees as they are after scripts/build.sh; do not run it while the Wine tests
# of the same build run (both use COM1 of its prefix). Exits 1 when a session failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=win64 models="" transports="" seeds="" sessions=50 first="" minutes=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --model) models="${models:+$models,}$2"; shift 2 ;;
    --transport) transports="$transports $2"; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --sessions) sessions=$2; shift 2 ;;
    --first-seed) first=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "wine-line-soak: unknown argument $1" >&2; exit 2 ;;
  esac
done
case $build in win64|win32) ;; *) echo "wine-line-soak: --build is win64 or win32" >&2; exit 2 ;; esac
transports=${transports:-uart usb bluetooth}
for t in $transports; do
  case $t in uart|usb|bluetooth) ;; *) echo "wine-line-soak: --transport is uart, usb or bluetooth" >&2; exit 2 ;; esac
done

"$root/scripts/build.sh" "$build"
"$root/scripts/build.sh" native >/dev/null
cmake --build "$root/build/native" --target driver_session_wine_tests >/dev/null

. "$root/scripts/wine-session.sh"
failures=$(mktemp)
cleanup() {
  rm -f "$failures"
  if [ "$build" = win32 ]; then wine32_session_end; else wine_session_end; fi
}
trap cleanup EXIT
if [ "$build" = win32 ]; then
  "$root/scripts/wine32.sh" setup
  wine32_session_start
else
  wine_session_start
  wine cmd /c exit >/dev/null 2>&1 || true  # the prefix's services, started by a program nobody reads
  export WINDOWS_BUILD=win64 WINDOWS_BUILD_DIR="$root/build/win64" DIST_DIR="$root/dist/win64"
fi
export REPO_ROOT="$root" SESSION_MODELS="$models"
export SESSION_KEEP_LOGS="$root/build/session-logs"
mkdir -p "$SESSION_KEEP_LOGS"

# One round: every transport over the same seeds. Failing sessions are noted as replay commands.
round() {
  local transport
  for transport in $transports; do
    echo "== $transport: ${SESSION_SEEDS:-seeds $SESSION_FIRST_SEED to $(( SESSION_FIRST_SEED + SESSION_COUNT - 1 ))}"
    SESSION_TRANSPORT=$transport "$root/build/native/tests/driver/driver_session_wine_tests" 2>&1 |
      while IFS= read -r line; do
        printf '%s\n' "$line"
        case $line in
          "FAILED "*" seed "*)
            set -- $line
            printf '%s seed %s over %s\n  rerun: scripts/wine-line-soak.sh --build %s --model %s --transport %s --seeds %s\n' \
              "$2" "${4}" "$transport" "$build" "$2" "$transport" "${4}" >>"$failures" ;;
        esac
      done || true  # a failing session is noted above; the round goes on
  done
}

started=$(date +%s)
if [ -n "$seeds" ]; then
  export SESSION_SEEDS="$seeds"
  round
else
  first=${first:-$(( (RANDOM << 15 | RANDOM) + 1 ))}
  while :; do
    export SESSION_FIRST_SEED="$first" SESSION_COUNT="$sessions"
    round
    first=$(( first + sessions ))
    [ $(( $(date +%s) - started )) -lt $(( minutes * 60 )) ] || break
  done
fi

echo "== $(( ($(date +%s) - started) / 60 )) minutes"
if [ -s "$failures" ]; then
  echo "failed sessions:"
  cat "$failures"
  exit 1
fi
echo "no session failed"
