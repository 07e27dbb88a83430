#!/usr/bin/env bash
# The driver's layers: platform-neutral code never includes <windows.h>; the folders below the
# core never include a header of the core's Win32 layer; only the exports reach the driver
# object of the DLL (TheDriver). Usage: check-layering.sh <driver folder>
set -u
driver=${1:?driver folder}
status=0
fail() { echo "$1"; status=1; }

for file in $(find "$driver" -path '*/win32' -prune -o -name '*.cpp' -print -o -name '*.h' -print); do
  case "$file" in */native/*) continue ;; esac
  if grep -q '#include <windows.h>' "$file"; then fail "platform-neutral $file includes <windows.h>"; fi
done

for header in "$driver"/core/win32/*.h; do
  name=$(basename "$header")
  for part in serial protocol models brailleinput; do
    for file in $(grep -rl "#include \"$name\"" "$driver/$part"); do
      fail "$file includes $name of the core's Win32 layer"
    done
  done
done

for file in $(grep -rl 'TheDriver()' "$driver"); do
  case "$file" in */core/win32/DriverExports.cpp | */core/win32/CPeltoBrailleDriver.*) ;; *) fail "$file reaches the driver through TheDriver()" ;; esac
done
exit $status
