#!/usr/bin/env bash
# kmpcheck under Wine: the problems of key-definition files with their lines (also after lines
# the profile functions leave out, and in UTF-16), names no driver reads, the exit codes, the
# layout asked for, the usage, and the listing it writes: to a file, alone to standard output,
# never over the key-definition file.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="${DIST_DIR:-$DIST_ROOT/win64}/kmpcheck.exe"
wine=${WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
cp "$here"/*.kmp "$REPO_ROOT/examples/brailleinput/ska24drv-us.kmp" "$work/"
cd "$work"

check() {  # what, expected exit code, actual exit code
  [ "$3" -eq "$2" ] || { echo "$1: exit code $3, expected $2"; fail=1; }
}

for file in problems mistakes; do
  out=$("$wine" "$exe" $file.kmp 2>/dev/null | tr -d '\r'); code=$?
  expected=$(cat "$here/$file.expected")
  if [ "$out" != "$expected" ]; then
    echo "$file.kmp: output differs"; diff <(echo "$expected") <(echo "$out"); fail=1
  fi
  case $file in problems) check $file 2 $code ;; mistakes) check $file 2 $code ;; esac
done

# The user guide's sample key-definition file is clean, for the US and the German layout, under
# the name a driver reads.
mkdir guide
awk '/^```ini$/ {block = ""; inside = 1; next} /^```$/ {if (inside && block ~ /\[VkeyMapping\]/) {printf "%s", block; exit} inside = 0; next}
     inside {block = block $0 "\r\n"}' "$REPO_ROOT/docs/user-guide.md" >guide/ska24drv.kmp
grep -q 'DefaultLanguage=' guide/ska24drv.kmp || { echo "the guide's sample key-definition file was not found"; fail=1; }
out=$("$wine" "$exe" guide/ska24drv.kmp 2>/dev/null | tr -d '\r'); code=$?
check "the guide's sample: $out" 0 $code
# Wine types from a US table whatever the layout, so the German umlaut is all it may find.
out=$("$wine" "$exe" guide/ska24drv.kmp --layout 0407 2>/dev/null | tr -d '\r')
grep -q 'language table "de", 4 chords, 0 errors' <<<"$out" || { echo "the guide's sample for 0407: $out"; fail=1; }
[ -z "$(grep -v -e 'System can not print unicode e4' -e '^guide/ska24drv.kmp: layout' \
        -e '^guide/ska24drv.kmp: note: checked for ska24drv' <<<"$out")" ] ||
  { echo "the guide's sample for 0407: $out"; fail=1; }

# Saved as UTF-16 (Notepad's "Unicode"), a file reads as the drivers read it: the same report,
# lines included, as in 8 bits.
for file in mistakes problems; do
  mkdir -p utf16
  { printf '\xFF\xFE'; iconv -f WINDOWS-1252 -t UTF-16LE $file.kmp; } >utf16/$file.kmp
  out=$("$wine" "$exe" utf16/$file.kmp 2>/dev/null | tr -d '\r' | sed 's|^utf16/||')
  [ "$out" = "$(cat "$here/$file.expected")" ] ||
    { echo "$file.kmp in UTF-16: output differs"; diff "$here/$file.expected" <(echo "$out"); fail=1; }
done

# A name no driver reads is a warning; so is a section name no driver reads, with the one meant.
cp ska24drv-us.kmp ska24drv.kmp.txt
out=$("$wine" "$exe" ska24drv.kmp.txt 2>/dev/null | tr -d '\r'); code=$?
check "ska24drv.kmp.txt" 1 $code
grep -qx 'ska24drv.kmp.txt: warning: no driver reads a file named ska24drv.kmp.txt: Windows may hide its extension .txt; rename it ska24drv.kmp' <<<"$out" ||
  { echo "ska24drv.kmp.txt: $out"; fail=1; }
grep -qx 'ska24drv.kmp.txt: note: checked for ska24drv (from the file.s name)' <<<"$out" || { echo "ska24drv.kmp.txt: $out"; fail=1; }
mkdir named
sed 's/^\[Languages\]/[Language]/' ska24drv-us.kmp >named/ska24drv.kmp
out=$("$wine" "$exe" named/ska24drv.kmp 2>/dev/null | tr -d '\r'); code=$?
check "[Language]" 1 $code
grep -q '\[Language\] warning: no driver reads a section of this name; did you mean \[Languages\]?' <<<"$out" ||
  { echo "[Language]: $out"; fail=1; }

# Another keyboard layout picks another table.
out=$("$wine" "$exe" mistakes.kmp --layout 0407 2>/dev/null | tr -d '\r' | tail -n 1)
[ "$out" = 'mistakes.kmp: layout 0407, language table "deutsch", 3 chords, 1 error, 7 warnings' ] ||
  { echo "--layout 0407: $out"; fail=1; }

# The example, copied beside the driver as its documentation says.
mkdir example
cp ska24drv-us.kmp example/ska24drv.kmp
out=$("$wine" "$exe" example/ska24drv.kmp --listing us.BralKeyMap 2>/dev/null | tr -d '\r'); code=$?
check "example: $out" 0 $code
[ "$(head -c 2 us.BralKeyMap | od -An -tx1 | tr -d ' ')" = fffe ] || { echo "listing: no byte-order mark"; fail=1; }
listing=$(iconv -f UTF-16 -t UTF-8 us.BralKeyMap | tr -d '\r')
grep -qx 'Local table Language : us' <<<"$listing" || { echo "listing: language line missing"; fail=1; }
grep -qx 'Unicode UC_0x041 (A) maps to SHIFT VK_A' <<<"$listing" || { echo "listing: capital A missing"; fail=1; }

# --listing without a file: standard output holds the listing alone.
mkdir fallback
cp fallback.kmp fallback/ska24drv.kmp
"$wine" "$exe" fallback/ska24drv.kmp --listing >alone.BralKeyMap 2>alone.err; code=$?
check "listing alone" 0 $code
[ "$(head -c 2 alone.BralKeyMap | od -An -tx1 | tr -d ' ')" = fffe ] || { echo "listing alone: not the listing"; fail=1; }
listing=$(iconv -f UTF-16 -t UTF-8 alone.BralKeyMap | tr -d '\r')
grep -qx 'Unicode UC_0x04e2d (中) typed as Unicode input' <<<"$listing" ||
  { echo "listing alone: the fallback's character"; echo "$listing"; fail=1; }
grep -q 'fallback/ska24drv.kmp: layout 0409' alone.err || { echo "listing alone: summary not on standard error"; fail=1; }
grep -q 'note: System can not print unicode 4e2d' alone.err || { echo "listing alone: no note"; cat alone.err; fail=1; }

# Never over the key-definition file, however it is spelt; a usage error has its own code.
cp ska24drv-us.kmp before.kmp
for target in ska24drv-us.kmp SKA24DRV-US.KMP ./ska24drv-us.kmp; do
  "$wine" "$exe" ska24drv-us.kmp --listing "$target" >/dev/null 2>err.txt; code=$?
  check "listing over $target" 3 $code
  grep -q "would overwrite" err.txt || { echo "listing over $target: $(cat err.txt)"; fail=1; }
done
cmp -s before.kmp ska24drv-us.kmp || { echo "the key-definition file was overwritten"; fail=1; }
for help in --help '/?'; do
  out=$("$wine" "$exe" $help 2>/dev/null | tr -d '\r'); code=$?
  check "$help" 0 $code
  grep -q '^usage: kmpcheck FILE.kmp' <<<"$out" || { echo "$help: no usage"; fail=1; }
done
"$wine" "$exe" ska24drv-us.kmp --bad >/dev/null 2>&1; check "unknown option" 3 $?
"$wine" "$exe" >/dev/null 2>&1; check "no file" 3 $?

out=$("$wine" "$exe" missing.kmp 2>/dev/null | tr -d '\r'); code=$?
[ $code -eq 2 ] && [ "$out" = "missing.kmp: error: file not found" ] || { echo "missing file: $code $out"; fail=1; }
exit $fail
