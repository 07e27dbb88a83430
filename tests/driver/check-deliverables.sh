#!/usr/bin/env bash
# Checks every driver DLL in dist/win32 and dist/win64 as the host will load it:
# the right machine type, exactly the eight exports by undecorated name, and imports
# from Windows system DLLs only (the C and C++ runtimes are linked in statically).
# Every driver and program carries a version resource with the release's version (the VERSION
# file at the top of the tree) and the commit it was built from; a driver's description names
# its model and cell count, and every description ends with the build's bits ("32-bit"). None
# carries its link time, so a rebuild gives the same bytes.
# Usage: check-deliverables.sh DIST [MODEL_TABLE]: with the model table, every row of it
# must be there in both builds.
set -u
here=$(cd "$(dirname "$0")" && pwd)
version=$(head -n 1 "$here/../../VERSION")
head=$(git -C "$here/../.." rev-parse HEAD)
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
    win32) objdump=i686-w64-mingw32-objdump; format="pei-i386"; image_base=10000000 ;;
    win64) objdump=x86_64-w64-mingw32-objdump; format="pei-x86-64"; image_base=0000000180000000 ;;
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
    # The linker's fixed load address, not one worked out from the path it was built in.
    base=$(awk '$1 == "ImageBase" {print $2}' <<<"$dump")
    [ "$base" = "$image_base" ] || { echo "$dll: load address $base, expected $image_base"; fail=1; }
  done
done

# Version resources: the same numbers everywhere, the driver's own row in its description.
declare -A description_of
if [ -n "$table" ]; then
  while read -r name text status; do
    cells="$text text cells"
    [ "$status" = 0 ] || cells="$cells and $status status cells"
    description_of[$name]="$name, $cells"
  done < <(sed -nE 's/^MODEL_ROW\(([a-z0-9]+), *([0-9]+), *([0-9]+),.*/\1 \2 \3/p' "$table")
fi
versioned=0
for arch in win32 win64; do
  bits=${arch#win}
  for exe in Blendor.exe kmpcheck.exe displayfinder.exe; do
    [ -f "$dist/$arch/$exe" ] || { echo "missing: $dist/$arch/$exe"; fail=1; }
  done
  shopt -s nullglob
  files=("$dist/$arch"/*.kvd "$dist/$arch"/*.exe)
  shopt -u nullglob
  [ ${#files[@]} -gt 0 ] || continue
  for file in "${files[@]}"; do
    header=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
    stamp=$(od -An -tu4 -j$((header + 8)) -N4 "$file" | tr -d ' ')
    [ "$stamp" = 0 ] || { echo "$file: link time stamp $stamp, expected none"; fail=1; }
  done
  while IFS=$'\t' read -r file fixed fixed_product file_version product_version product description source; do
    versioned=$((versioned + 1))
    if [ "$fixed" = none ]; then echo "$file: no version resource"; fail=1; continue; fi
    for got in "$fixed" "$fixed_product"; do
      [ "$got" = "$version.0" ] || { echo "$file: version $got, expected $version.0"; fail=1; }
    done
    [ "$file_version" = "$version" ] || { echo "$file: version text '$file_version', expected '$version'"; fail=1; }
    # The commit of the tree it was built from, and whether that tree had changes.
    case "$source" in
      "$head") changes="" ;;
      "$head with uncommitted changes") changes=", modified" ;;
      *) echo "$file: source commit '$source', expected $head (with or without changes)"; fail=1; changes="?" ;;
    esac
    [ "$product_version" = "$version (commit ${head:0:12}$changes)" ] ||
      { echo "$file: product version '$product_version' does not name $version and commit ${head:0:12}$changes"; fail=1; }
    [ -n "$product" ] && [ -n "$description" ] || { echo "$file: no product name or description"; fail=1; }
    # The description ends with the build's bits, after a driver's own row.
    expected=", $bits-bit"
    model=$(basename "$file" .kvd)
    if [ "$model" != "$(basename "$file")" ] && [ -n "${description_of[$model]:-}" ]; then
      expected="${description_of[$model]}$expected"
    fi
    case "$description" in
      *"$expected") ;;
      *) echo "$file: description '$description' does not end in '$expected'"; fail=1 ;;
    esac
  done < <(python3 "$here/versioninfo.py" "${files[@]}")
done
if [ $fail -eq 0 ]; then echo "checked $checked driver DLLs, $versioned version resources"; fi
exit $fail
