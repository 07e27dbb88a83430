#!/usr/bin/env bash
# Builds the release packages: one zip per architecture, each holding every driver, the
# Windows tools, the examples, the user guide, the change log, a README.txt, the commit it
# was built from and a checksum list of everything in it. Beside each zip go its own
# checksum (<zip>.sha256) and a copy of the checksum list (<name>.SHA256SUMS).
#
#   scripts/package.sh [--no-build] [--unreleased] [--out DIR] [win32|win64|all]
#
# A work tree with uncommitted changes is refused, so that a package always matches its
# commit; --unreleased packages one anyway, marked as such in its name and COMMIT file.
# --no-build takes the files as the last build left them. DIR (default dist/) may be
# relative to the current folder.
#
# The same commit gives the same zip on any machine, in any time zone and under any umask:
# the files carry the commit's time in UTC and fixed modes, entries are sorted, and the
# drivers and programs carry no link time.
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
    --out) [ $# -ge 2 ] || { echo "package: --out needs a folder" >&2; exit 2; }; out=$2; shift ;;
    win32|win64) arches=$1 ;;
    all) arches="win32 win64" ;;
    *) echo "usage: scripts/package.sh [--no-build] [--unreleased] [--out DIR] [win32|win64|all]" >&2; exit 2 ;;
  esac
  shift
done

commit=$(git -C "$root" rev-parse HEAD)
if [ -n "$(git -C "$root" --no-optional-locks status --porcelain)" ]; then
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
stamp=$(git -C "$root" log -1 --format=%ct)

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for arch in $arches; do
  [ $build -eq 1 ] && "$root/scripts/build.sh" "$arch"
  dist="$root/dist/$arch"
  top="$stage/$name-$arch"
  rm -rf "$top"
  mkdir -p "$top/drivers" "$top/tools" "$top/examples" "$top/docs"
  cp "$dist"/*.kvd "$top/drivers/"
  cp "$dist/Blendor.exe" "$dist/kmpcheck.exe" "$dist/displayfinder.exe" "$root/build/$arch/tools/hoststub/hoststub.exe" \
    "$top/tools/"
  cp -r "$root/examples/brailleinput" "$root/examples/blendor" "$top/examples/"
  cp "$root/docs/user-guide.md" "$root/docs/models.md" "$top/docs/"
  cp "$root/CHANGELOG.md" "$top/"
  # Notepad's line ends, whatever the checkout gave.
  sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" "$root/scripts/package-readme.txt" |
    sed -e 's/\r$//' -e 's/$/\r/' >"$top/README.txt"
  printf 'version %s\ncommit %s\narchitecture %s\n' "$version" "$commit" "$arch" >"$top/COMMIT"
  # The repository's own plumbing (.gitattributes, .keep) is no part of a release.
  find "$top" -name '.*' -type f -delete
  (cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
  # Modes and times fixed, entries in one order, no extra fields with owners or local times.
  find "$top" -type d -exec chmod 0755 {} +
  find "$top" -type f -exec chmod 0644 {} +
  find "$top" -exec touch -h -d "@$stamp" {} +
  zip="$out/$name-$arch.zip"
  rm -f "$zip"
  (cd "$stage" && find "$name-$arch" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$zip")
  (cd "$out" && sha256sum "$name-$arch.zip" >"$name-$arch.zip.sha256")
  cp "$top/SHA256SUMS" "$out/$name-$arch.SHA256SUMS"
  echo "package: $zip"
done
