#!/usr/bin/env bash
# Checks every driver DLL in dist/win32 and dist/win64 as the host will load it:
# the right machine type, exactly the eight exports by undecorated name, and imports
# from Windows system DLLs only (the C and C++ runtimes are linked in statically).
# Usage: check-deliverables.sh DIST [MODEL_TABLE]: with the model table, every row of it
# must be there in both builds.
set -u
dist=$1
table=${2:-}
fail=0
expected_models=""
if [ -n "$table" ]; then
  expected_models=$(sed -nE 's/^MODEL_ROW\(([a-z0-9]+),.*/\1/p' "$table" | tr '\n' ' ')
fi
expected_exports="BrlClear BrlDisplay BrlDisplayStatus BrlInit BrlRefresh BrlSleep BrlTerminate BrlTimer"
system_dlls="^(KERNEL32|USER32|GDI32|ADVAPI32|msvcrt)\.dll$"
checked=0
for arch in win32 win64; do
  case $arch in
    win32) objdump=i686-w64-mingw32-objdump; format="pei-i386" ;;
    win64) objdump=x86_64-w64-mingw32-objdump; format="pei-x86-64" ;;
  esac
  [ -f "$dist/$arch/ska24drv.kvd" ] || { echo "missing: $dist/$arch/ska24drv.kvd"; fail=1; }
  for model in $expected_models; do
    [ -f "$dist/$arch/$model.kvd" ] || { echo "missing: $dist/$arch/$model.kvd"; fail=1; }
  done
  for dll in "$dist/$arch"/*.kvd; do
    [ -f "$dll" ] || continue
    checked=$((checked + 1))
    dump=$($objdump -p "$dll")
    grep -q "file format $format" <<<"$dump" || { echo "$dll: not $format"; fail=1; }
    exports=$(grep -E '^\s+\[\s*[0-9]+\] [A-Za-z_][A-Za-z0-9_@]*$' <<<"$dump" | awk '{print $NF}' | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$exports" != "$expected_exports" ]; then
      echo "$dll: exports are '$exports', expected '$expected_exports'"; fail=1
    fi
    while read -r name; do
      if ! grep -Eqi "$system_dlls" <<<"$name"; then echo "$dll: imports $name"; fail=1; fi
    done < <(awk '/DLL Name:/{print $3}' <<<"$dump")
  done
done
if [ $fail -eq 0 ]; then echo "checked $checked driver DLLs"; fi
exit $fail
