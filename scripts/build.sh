#!/usr/bin/env bash
# Builds the three trees from one source tree:
#   build/win32  i686-w64-mingw32   -> dist/win32 (the deliverables as shipped)
#   build/win64  x86_64-w64-mingw32 -> dist/win64 (the same for 64-bit hosts; tests run these)
#   build/native clang-14 with AddressSanitizer/UBSan: unit tests, simulator, fuzzers, Wine tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

tree() {
  local dir=$1; shift
  if [ ! -f "$root/build/$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build/$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$root/build/$dir" -j "$jobs"
}

only=${1:-all}
if [ "$only" = all ] || [ "$only" = win32 ]; then
  tree win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" -DDIST_DIR="$root/dist/win32"
fi
if [ "$only" = all ] || [ "$only" = win64 ]; then
  tree win64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" -DDIST_DIR="$root/dist/win64"
fi
if [ "$only" = all ] || [ "$only" = native ]; then
  tree native -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF -DWIN64_BUILD_DIR="$root/build/win64" -DDIST_ROOT="$root/dist"
fi
if [ "$only" = bench ]; then
  tree bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DSANITIZE=OFF -DWIN64_BUILD_DIR="$root/build/win64" -DDIST_ROOT="$root/dist"
fi
