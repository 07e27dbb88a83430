#!/usr/bin/env bash
# kmpcheck under Wine: the problems of a key-definition file with their lines, the exit
# codes, and the listing it writes.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="${DIST_DIR:-$DIST_ROOT/win64}/kmpcheck.exe"
wine=${WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cp "$here/problems.kmp" "$REPO_ROOT/examples/brailleinput/ska24drv-us.kmp" "$work/"
cd "$work"

out=$("$wine" "$exe" problems.kmp 2>/dev/null | tr -d '\r'); code=$?
expected=$(cat "$here/problems.expected")
if [ "$out" != "$expected" ]; then
  echo "problems.kmp: output differs"; diff <(echo "$expected") <(echo "$out"); fail=1
fi
[ $code -eq 2 ] || { echo "problems.kmp: exit code $code, expected 2"; fail=1; }

out=$("$wine" "$exe" ska24drv-us.kmp --listing us.BralKeyMap 2>/dev/null | tr -d '\r'); code=$?
[ $code -eq 0 ] || { echo "example: exit code $code, expected 0"; echo "$out"; fail=1; }
[ "$(head -c 2 us.BralKeyMap | od -An -tx1 | tr -d ' ')" = fffe ] || { echo "listing: no byte-order mark"; fail=1; }
listing=$(iconv -f UTF-16 -t UTF-8 us.BralKeyMap | tr -d '\r')
grep -qx 'Local table Language : us' <<<"$listing" || { echo "listing: language line missing"; fail=1; }
grep -qx 'Unicode UC_0x041 (A) maps to SHIFT VK_A' <<<"$listing" || { echo "listing: capital A missing"; fail=1; }

out=$("$wine" "$exe" missing.kmp 2>/dev/null | tr -d '\r'); code=$?
[ $code -eq 2 ] && [ "$out" = "missing.kmp: error: file not found" ] || { echo "missing file: $code $out"; fail=1; }
exit $fail
