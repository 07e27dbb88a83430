#!/usr/bin/env bash
# Kills Blendor.exe under Wine at random moments of long runs and checks that the runs
# after it keep every setting the user had (scripts/blendor-kill-soak.py says how).
# Not part of the test command. Arguments go to the Python script, e.g.
#   scripts/blendor-kill-soak.sh --rounds 100 --seed 7 --entries 200000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-session.sh"
wine_session_start
trap wine_session_end EXIT
exe=${BLENDOR_EXE:-$root/dist/win64/Blendor.exe}
work=$root/build/win64/blendor-kill-soak
mkdir -p "$work"
python3 "$root/scripts/blendor-kill-soak.py" "$exe" "$work" "$@"
