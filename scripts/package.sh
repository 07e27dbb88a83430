#!/usr/bin/env bash
# Builds the release packages: one zip per architecture under dist/, each holding every
# driver, the Windows tools, the examples, the user guide, the commit it was built from and
# a checksum list of everything in it.
#
#   scripts/package.sh [--no-build] [--unreleased] [--out DIR] [win32|win64|all]
#
# A work tree with uncommitted changes is refused, so that a package always matches its
# commit; --unreleased packages one anyway, marked as such in its name and COMMIT file.
# --no-build takes the files as the last build left them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/dist"
build=1
unreleased=0
arches="win32 win64"
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --unreleased) unreleased=1 ;;
    --out) out=$2; shift ;;
    win32|win64) arches=$1 ;;
    all) arches="win32 win64" ;;
    *) echo "usage: scripts/package.sh [--no-build] [--unreleased] [--out DIR] [win32|win64|all]" >&2; exit 2 ;;
  esac
  shift
done

commit=$(git -C "$root" rev-parse HEAD)
if [ -n "$(git -C "$root" status --porcelain)" ]; then
  if [ $unreleased -eq 0 ]; then
    echo "package: the work tree has uncommitted changes; commit them first (or --unreleased for a trial package)" >&2
    git -C "$root" status --short >&2
    exit 1
  fi
  commit="$commit with uncommitted changes"
  suffix="-unreleased"
fi
version=$(head -n 1 "$root/VERSION")
name="braille-drivers-$version${suffix:-}"

mkdir -p "$out"
for arch in $arches; do
  [ $build -eq 1 ] && "$root/scripts/build.sh" "$arch"
  dist="$root/dist/$arch"
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  top="$stage/$name-$arch"
  mkdir -p "$top/drivers" "$top/tools" "$top/examples"
  cp "$dist"/*.kvd "$top/drivers/"
  cp "$dist/Blendor.exe" "$dist/kmpcheck.exe" "$root/build/$arch/tools/hoststub/hoststub.exe" "$top/tools/"
  cp -r "$root/examples/brailleinput" "$root/examples/blendor" "$top/examples/"
  cp -r "$root/docs" "$top/docs"
  printf 'version %s\ncommit %s\narchitecture %s\n' "$version" "$commit" "$arch" >"$top/COMMIT"
  (cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
  zip="$out/$name-$arch.zip"
  rm -f "$zip"
  # Fixed times, so that the same commit gives the same bytes.
  find "$stage" -exec touch -h -d "@$(git -C "$root" log -1 --format=%ct)" {} +
  (cd "$stage" && LC_ALL=C find "$name-$arch" | LC_ALL=C sort | zip -q -X -@ "$zip")
  rm -rf "$stage"
  trap - EXIT
  echo "package: $zip"
done
