#!/usr/bin/env bash
# Checks that dist/win32/Blendor.exe and dist/win64/Blendor.exe import only DLLs that
# every Windows system has. Usage: check-imports.sh DIST_ROOT
set -euo pipefail
dist=$1
allowed='^(KERNEL32|msvcrt|USER32|ADVAPI32)\.dll$'
status=0
for arch in win32:i686 win64:x86_64; do
  dir=${arch%%:*}; tool=${arch##*:}-w64-mingw32-objdump
  exe=$dist/$dir/Blendor.exe
  if [ ! -f "$exe" ]; then echo "missing $exe (build it with scripts/build.sh $dir)"; status=1; continue; fi
  dlls=$("$tool" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "$exe: no imports found"; status=1; }
  while read -r dll; do
    [ -z "$dll" ] && continue
    if ! [[ $dll =~ $allowed ]]; then echo "$exe imports $dll"; status=1; fi
  done <<< "$dlls"
  echo "$exe imports: $(echo $dlls)"
done
exit $status
