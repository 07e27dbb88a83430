#!/usr/bin/env bash
# Many random sessions against the real drivers under Wine, through the host stand-in and the
# simulated display (the test command runs a few fixed seeds of them). Prints one line per
# session; a failing seed with its trace, the end of the stand-in's output and of the log
# (the whole log goes to build/session-logs/MODEL-BUILD-SEED.log).
#
#   scripts/soak-sessions.sh [--build win64|win32] [--model NAME]... [--seeds LIST]
#                            [--sessions N] [--first-seed S]
#     --build      the 64-bit build (default) or the shipped 32-bit one under the 32-bit runner
#     --model      a model of the model table (default: ska24drv, sru80drv and slo64drv)
#     --seeds      these seeds: 7 or 1,5,10-19 (a failing seed is replayed this way)
#     --sessions   N seeds from --first-seed (default 100 from a random first seed, printed)
#
# Uses the build trees as they are after scripts/build.sh; do not run it while the Wine tests
# of the same build run (both use COM1 of its prefix).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=win64 models="" seeds="" sessions=100 first=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --model) models="${models:+$models,}$2"; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --sessions) sessions=$2; shift 2 ;;
    --first-seed) first=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "soak-sessions: unknown argument $1" >&2; exit 2 ;;
  esac
done
case $build in win64|win32) ;; *) echo "soak-sessions: --build is win64 or win32" >&2; exit 2 ;; esac

"$root/scripts/build.sh" "$build"
"$root/scripts/build.sh" native >/dev/null
cmake --build "$root/build/native" --target driver_session_wine_tests >/dev/null

. "$root/scripts/wine-session.sh"
if [ "$build" = win32 ]; then
  "$root/scripts/wine32.sh" setup
  wine32_session_start
  trap wine32_session_end EXIT
else
  wine_session_start
  trap wine_session_end EXIT
  wine cmd /c exit >/dev/null 2>&1 || true  # the prefix's services, started by a program nobody reads
  export WINDOWS_BUILD=win64 WINDOWS_BUILD_DIR="$root/build/win64" DIST_DIR="$root/dist/win64"
fi
export REPO_ROOT="$root"
# The whole log of every failing session, by model, build and seed.
export SESSION_KEEP_LOGS="$root/build/session-logs"
mkdir -p "$SESSION_KEEP_LOGS"

export SESSION_MODELS="$models"
if [ -n "$seeds" ]; then
  export SESSION_SEEDS="$seeds"
else
  first=${first:-$(( (RANDOM << 15 | RANDOM) + 1 ))}
  echo "seeds $first to $(( first + sessions - 1 ))"
  export SESSION_FIRST_SEED="$first" SESSION_COUNT="$sessions"
fi
"$root/build/native/tests/driver/driver_session_wine_tests"
