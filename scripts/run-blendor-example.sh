#!/usr/bin/env bash
# Runs Blendor.exe (dist/win64, built by scripts/build.sh) under Wine on the example in
# examples/blendor: copies it into build/blendor-example together with the program (so
# the example folder is the program directory), runs the update it describes, and shows
# the console output (converted from CP850), the merged files and the log (from CP1252).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$root/dist/win64/Blendor.exe
if [ ! -f "$exe" ]; then
  echo "run-blendor-example: $exe is missing; build it first with scripts/build.sh" >&2
  exit 1
fi

prefix=$root/build/win64/wine/prefix
"$root/scripts/wineprefix.sh" "$prefix" "$root/build/win64/wine/ports"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A server for this run; ended afterwards only if this script started it (a second
# server for the same prefix exits at once).
wineserver -p -f >/dev/null 2>&1 &
server=$!
sleep 1
started=0
if kill -0 "$server" 2>/dev/null; then started=1; fi
trap 'if [ $started = 1 ]; then wineserver -k >/dev/null 2>&1 || true; fi' EXIT

scratch=$root/build/blendor-example
rm -rf "$scratch"
mkdir -p "$scratch"
cp -R "$root/examples/blendor/." "$scratch/"
rm -f "$scratch/.gitattributes"
cp "$exe" "$scratch/Blendor.exe"

show() {  # file, code page
  echo "----- $1"
  iconv -f "$2" -t UTF-8 "$scratch/$1" | tr -d '\r'
}

echo "===== Blendor.exe Aktualisierung.txt /DNEU=Neu   (in $scratch)"
set +e
(cd "$scratch" && wine Blendor.exe Aktualisierung.txt /DNEU=Neu > "$scratch.console")
status=$?
set -e
iconv -f CP850 -t UTF-8 "$scratch.console" | tr -d '\r'
echo "===== exit code $status"
echo "===== merged files"
show Benutzer/Einstellungen.ini CP1252
show Benutzer/Sprache.ini CP1252
show Profile/Buero/Profil.ini CP1252
show Profile/Zuhause/Profil.ini CP1252
ls "$scratch/Profile/Gast"
echo "===== log"
show Aktualisierung.log CP1252
[ "$status" -eq 0 ]
