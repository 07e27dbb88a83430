#!/usr/bin/env bash
# The main job on a fresh machine: a driver, loaded by the host stand-in under Wine,
# shows text on the simulated display at the other end of a pseudo-terminal serial line;
# then the merge tool runs on its example.
# Usage: scripts/run-main.sh ["text to show"]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
text=${1:-"Hello from the braille driver"}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" all

wine_dir="$root/build/win64/wine"
. "$root/scripts/wine-session.sh"
wine_session_start

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wine_session_end
  rm -rf "$work"
}
trap cleanup EXIT

# The display: COM1 of the Wine prefix is the link the simulator puts its pty behind.
mkfifo "$work/sim-in"
"$root/build/native/tools/simulator/displaysim" --link "$wine_dir/ports/com1" --model ska24drv \
  <"$work/sim-in" >"$work/display.txt" 2>&1 &
sim_pid=$!
exec 3>"$work/sim-in"
for _ in $(seq 50); do [ -L "$wine_dir/ports/com1" ] && break; sleep 0.1; done

# The host: loads the driver, opens COM1 with the driver's defaults, shows the text
# translated into braille by liblouis.
cells=$(printf '%s' "$text" | lou_translate --forward unicode.dis,en-us-g1.ctb)
# The driver is copied with the US example key definitions beside it, so that a word typed
# on the display's braille keyboard arrives as keystrokes, seen by the stand-in's keyboard hook.
cp "$root/build/win64/tools/hoststub/hoststub.exe" "$root/dist/win64/ska24drv.kvd" "$work/"
cp "$root/examples/brailleinput/ska24drv-us.kmp" "$work/ska24drv.kmp"
printf 'keyhook 1\ninit COM1:9600,n,8,1\ntext %s\nwait 4000\nquit\n' "$cells" >"$work/host-script.txt"
echo "== host stand-in (ska24drv.kvd under Wine) =="
wine "$work/hoststub.exe" --script "Z:${work//\//\\}\\host-script.txt" "Z:${work//\//\\}\\ska24drv.kvd" \
  >"$work/host-out.txt" 2>/dev/null &
host_pid=$!
for _ in $(seq 200); do grep -q '^BrlInit' "$work/host-out.txt" 2>/dev/null && break; sleep 0.1; done
# "hello" in braille, each letter a chord of the braille keys (message 0x33), then let go.
for chord in 0013 0011 0007 0007 0015; do
  printf 'field 33 %s\n' "$chord" >&3; sleep 0.1
  printf 'field 33 0000\n' >&3; sleep 0.1
done
wait "$host_pid" || true
tr -d '\r' <"$work/host-out.txt" >"$work/host.txt"
grep -v '^KEY' "$work/host.txt" || true
printf 'typed on the braille keyboard: '
{ grep '^KEY down' "$work/host.txt" || true; } | while read -r _ _ vk _; do printf "\\x$(printf '%x' $((vk + 32)))"; done
echo
sleep 0.5
echo
echo "== simulated display: \"$text\" =="
cat "$work/display.txt"
exec 3>&-
kill "$sim_pid" 2>/dev/null || true; sim_pid=""

echo
echo "== merge tool example =="
"$root/scripts/run-blendor-example.sh"
