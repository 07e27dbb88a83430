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

. "$root/scripts/wine-session.sh"
wine_session_start
trap wine_session_end EXIT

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
