#!/usr/bin/env bash
# Unpacks a release zip and checks it against the model table: every model's driver and
# nothing else, the tools, examples, guide, change log and README, versions and commits that
# agree, the right machine type, no repository plumbing, and checksums that match, inside and
# beside the zip.
# Usage: check-package.sh ZIP win32|win64 MODEL_TABLE
set -u
zip=$1 arch=$2 table=$3
here=$(cd "$(dirname "$0")" && pwd)
version=$(head -n 1 "$here/../../VERSION")
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work" || { echo "$zip: cannot unpack"; exit 1; }
tops=("$work"/*)
[ ${#tops[@]} -eq 1 ] || { echo "$zip: expected one top folder, found ${#tops[@]}"; exit 1; }
top=${tops[0]}
case "$(basename "$top")" in
  braille-drivers-"$version"*-"$arch") ;;
  *) echo "$zip: top folder $(basename "$top") does not name version $version and $arch"; fail=1 ;;
esac

expected=$(sed -nE 's/^MODEL_ROW\(([a-z0-9]+),.*/\1.kvd/p' "$table" | LC_ALL=C sort | tr '\n' ' ')
found=$(cd "$top/drivers" && ls | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "$expected" ] || { echo "drivers: found '$found', expected '$expected'"; fail=1; }

for file in tools/Blendor.exe tools/kmpcheck.exe tools/hoststub.exe tools/displayfinder.exe examples/brailleinput/ska24drv-us.kmp \
            examples/blendor/Aktualisierung.txt docs/user-guide.md docs/models.md CHANGELOG.md README.txt COMMIT SHA256SUMS; do
  [ -s "$top/$file" ] || { echo "missing or empty: $file"; fail=1; }
done
plumbing=$(cd "$top" && find . -mindepth 1 -name '.*' | sed 's|^\./||')
[ -z "$plumbing" ] || { echo "repository plumbing in the package: $plumbing"; fail=1; }
grep -q "^## $version\$" "$top/CHANGELOG.md" || { echo "CHANGELOG.md: no section for $version"; fail=1; }
# Notepad's line ends: every line of README.txt ends in CR LF.
if [ -f "$top/README.txt" ]; then
  [ "$(tr -cd '\n' <"$top/README.txt" | wc -c)" = "$(grep -c $'\r$' "$top/README.txt")" ] ||
    { echo "README.txt: not every line ends in CR LF"; fail=1; }
  grep -q "$version for $arch" "$top/README.txt" || { echo "README.txt: does not name $version and $arch"; fail=1; }
fi

grep -Eq "^version $version$" "$top/COMMIT" || { echo "COMMIT: no 'version $version'"; fail=1; }
grep -Eq "^commit [0-9a-f]{40}( with uncommitted changes)?$" "$top/COMMIT" || { echo "COMMIT: no commit"; fail=1; }
commit=$(sed -n 's/^commit //p' "$top/COMMIT")
(cd "$top" && sha256sum --quiet -c SHA256SUMS) || { echo "SHA256SUMS: does not match"; fail=1; }
listed=$(awk '{print $2}' "$top/SHA256SUMS" | LC_ALL=C sort)
# Beside the zip: its own checksum and the list of the files in it.
name=$(basename "$zip" .zip)
(cd "$(dirname "$zip")" && sha256sum --quiet -c "$name.zip.sha256") || { echo "$name.zip.sha256: does not match"; fail=1; }
cmp -s "$top/SHA256SUMS" "$(dirname "$zip")/$name.SHA256SUMS" || { echo "$name.SHA256SUMS: not the package's list"; fail=1; }
present=$(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$present" ] || { echo "SHA256SUMS: does not list exactly the files of the package"; fail=1; }

case $arch in
  win32) objdump=i686-w64-mingw32-objdump; format="pei-i386" ;;
  win64) objdump=x86_64-w64-mingw32-objdump; format="pei-x86-64" ;;
esac
while IFS=$'\t' read -r file fixed _ file_version _ _ _ source; do
  [ "$fixed" = "$version.0" ] && [ "$file_version" = "$version" ] ||
    { echo "${file#$top/}: version '$fixed' '$file_version', expected $version"; fail=1; }
  # The same commit; whether the tree had changes may differ for a trial package.
  [ "${source%% *}" = "${commit%% *}" ] || { echo "${file#$top/}: built from '$source', the package from '$commit'"; fail=1; }
  $objdump -f "$file" | grep -q "file format $format" || { echo "${file#$top/}: not $format"; fail=1; }
done < <(python3 "$here/../driver/versioninfo.py" "$top"/drivers/*.kvd "$top"/tools/*.exe)

[ $fail -eq 0 ] && echo "$zip: $(echo "$found" | wc -w) drivers, tools, examples and guide; checksums match"
exit $fail
