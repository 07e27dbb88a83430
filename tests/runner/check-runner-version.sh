#!/usr/bin/env bash
# The 32-bit runner is used only when it is complete and its Wine is the machine's version
# (a server and a loader of different versions fail in odd ways): wine32.sh check against
# runner folders made up for each case.
set -uo pipefail
script=$1
machine=$(dpkg-query -W -f='${Version}' wine64)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | unpacked version ("" = none) | launcher and qemu present | expected exit | text expected
cases=(
  "complete runner of the machine's version|$machine|yes|0|"
  "nothing unpacked|||1|the 32-bit runner is missing"
  "version recorded, files missing|$machine|no|1|the 32-bit runner is missing"
  "other version|7.0~repack-1|yes|1|is version 7.0~repack-1, the machine's Wine is $machine"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name version files want_exit want_text <<<"$entry"
  runtime=$work/${name// /-}
  mkdir -p "$runtime"
  [ -n "$version" ] && echo "$version" >"$runtime/wine-version"
  if [ "$files" = yes ]; then
    mkdir -p "$runtime/root/usr/lib/wine" "$runtime/qemu/usr/bin"
    install -m 755 /dev/null "$runtime/root/usr/lib/wine/wine"
    install -m 755 /dev/null "$runtime/qemu/usr/bin/qemu-i386"
  fi
  output=$(WINE32_RUNTIME=$runtime "$script" check 2>&1)
  status=$?
  if [ "$status" != "$want_exit" ] || { [ -n "$want_text" ] && [[ "$output" != *"$want_text"* ]]; }; then
    echo "FAIL $name: exit $status (expected $want_exit), said: $output"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
exit $((failures > 0))
