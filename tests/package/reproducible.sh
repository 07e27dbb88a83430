#!/usr/bin/env bash
# The same commit gives the same release bytes anywhere:
# - the package made twice from the built tree, in two time zones, under two umasks, once
#   into a folder given relative to the current one, is the same zip;
# - a second build tree of a copy of the sources elsewhere, built later, gives the same
#   driver and programs as the tree under test (no build path, no link time).
# Usage: reproducible.sh win32|win64 (the tree under test: build/<arch>, dist/<arch>)
set -u
arch=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

(cd "$work" && umask 022 && TZ=UTC0 "$root/scripts/package.sh" --no-build --unreleased --out first "$arch") >/dev/null ||
  { echo "package into first/ failed"; exit 1; }
(umask 077 && TZ=ZZZ-14 "$root/scripts/package.sh" --no-build --unreleased --out "$work/second" "$arch") >/dev/null ||
  { echo "package into second/ failed"; exit 1; }
made=$(cd "$work/first" && ls)
[ -n "$made" ] && [ "$made" = "$(cd "$work/second" && ls)" ] || { echo "the two packagings made '$made' and others"; fail=1; }
for file in $made; do
  cmp -s "$work/first/$file" "$work/second/$file" || { echo "$file differs between time zones and umasks"; fail=1; }
done

# The sources as they are (committed or not), in a folder of another name and depth.
src="$work/somewhere/else/entirely/sources"
mkdir -p "$src"
(cd "$root" && git ls-files -z -co --exclude-standard | tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
  tar -xf - -C "$src"
commit=$(sed -n 's/^#define SOURCE_COMMIT_FULL "\(.*\)"$/\1/p' "$root/build/$arch/SourceCommit.h")
case "$commit" in
  *" with uncommitted changes") commit="${commit%% *}-modified" ;;
esac
case $arch in
  win32) toolchain=toolchain-i686-w64-mingw32.cmake ;;
  win64) toolchain=toolchain-x86_64-w64-mingw32.cmake ;;
esac
cmake -S "$src" -B "$work/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$src/cmake/$toolchain" \
  -DDIST_DIR="$work/dist" -DSOURCE_COMMIT="$commit" >/dev/null || { echo "configure failed"; exit 1; }
# A driver and two programs, which between them take in every library of the drivers.
cmake --build "$work/tree" -j "${JOBS:-2}" --target ska24drv kmpcheck hoststub >"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log"; echo "build failed"; exit 1; }
for pair in "dist/$arch/ska24drv.kvd dist/ska24drv.kvd" "dist/$arch/kmpcheck.exe dist/kmpcheck.exe" \
            "build/$arch/tools/hoststub/hoststub.exe tree/tools/hoststub/hoststub.exe"; do
  set -- $pair
  cmp -s "$root/$1" "$work/$2" || { echo "$1 is not what a build elsewhere gives"; fail=1; }
done
[ $fail -eq 0 ] && echo "the same bytes: packages of $arch in two time zones and umasks, three files built elsewhere"
exit $fail
