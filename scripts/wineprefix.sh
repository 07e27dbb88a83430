#!/usr/bin/env bash
# Creates (once) a Wine prefix for one build tree: headless window driver, COM1..COM9
# mapped to links under PORTSDIR so that no test can reach the machine's own serial ports.
# Usage: wineprefix.sh PREFIX PORTSDIR
set -euo pipefail
prefix=$1; ports=$2
mkdir -p "$ports"
if [ -f "$prefix/.ready" ] && [ "$(cat "$prefix/.ready")" = "$ports" ]; then exit 0; fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wine wineboot -i >/dev/null 2>&1 || true
reg=$(mktemp --suffix=.reg)
{
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="null"\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
  for i in 1 2 3 4 5 6 7 8 9; do printf '"COM%s"="%s"\r\n' "$i" "$ports/com$i"; done
} > "$reg"
wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
rm -f "$reg"
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
echo "$ports" > "$prefix/.ready"
