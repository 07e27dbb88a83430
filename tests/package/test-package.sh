#!/usr/bin/env bash
# Packages the built trees into OUT (marked unreleased when the tree has changes) and checks
# the zip. Usage: test-package.sh win32|win64 OUT MODEL_TABLE
set -eu
arch=$1 out=$2 table=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
"$here/../../scripts/package.sh" --no-build --unreleased --out "$out" "$arch"
zips=("$out"/*-"$arch".zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "expected one zip in $out"; exit 1; }
exec "$here/check-package.sh" "${zips[0]}" "$arch" "$table"
