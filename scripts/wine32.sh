#!/usr/bin/env bash
# The 32-bit runner: runs the 32-bit Windows programs and DLLs (dist/win32, build/win32) on
# this x86_64 machine, whose kernel cannot execute 32-bit Linux programs. Debian's i386
# Wine of the same version as the machine's own Wine is unpacked (never installed) into a
# private folder, its loader runs under qemu-i386 user-mode emulation, and the machine's
# 64-bit wineserver serves the 32-bit prefix.
#
#   wine32.sh setup                 unpack the runner (once; quick when it is there)
#   wine32.sh check                 is it there, and of the machine's Wine version?
#   wine32.sh prefix PREFIX PORTS   a 32-bit prefix (once): null graphics driver, no
#                                   debugger on a crash, COM1..COM9 -> links in PORTS
#   wine32.sh start PREFIX PORTS    check, prefix, keep one Wine server alive for a test run
#   wine32.sh stop PREFIX PORTS     end that server (by its prefix only)
#   wine32.sh run PREFIX PROGRAM [ARGS]   run one program in the prefix (server kept 60 s)
#   wine32.sh launcher              print the launcher to use as "wine" for 32-bit programs
#
# WINE32_RUNTIME is the runner's folder (default ~/.cache/wine32-runner). It is shared by
# all build trees of the machine; nothing 32-bit goes into the system, and dpkg's list of
# architectures is never touched.
set -euo pipefail

runtime=${WINE32_RUNTIME:-${XDG_CACHE_HOME:-$HOME/.cache}/wine32-runner}
root=$runtime/root
qemu=$runtime/qemu/usr/bin/qemu-i386
launcher=$root/usr/lib/wine/wine
server=/usr/lib/wine/wineserver64
# qemu 7.2 (this Debian release) treats MAP_FIXED_NOREPLACE as a hint, and every Wine process
# start then takes about 50 s; the next release's static qemu-i386 runs here.
qemu_suite=trixie
# What the i386 Wine needs to start and load our programs.
i386_packages=(libc6 libgcc-s1 gcc-12-base libunwind8 liblzma5 zlib1g)

die() { echo "wine32: $*" >&2; exit 1; }

machine_wine_version() { dpkg-query -W -f='${Version}' wine64 2>/dev/null || true; }
unpacked_wine_version() { cat "$runtime/wine-version" 2>/dev/null || true; }

# The machine's own Debian mirror, taken from its apt sources (so nothing here names a host).
mirror() {
  local kind=$1 uris
  uris=$({ sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources
           awk '$1 == "deb" {print $2}' /etc/apt/sources.list; } 2>/dev/null || true)
  if [ "$kind" = security ]; then
    grep security <<<"$uris" | head -n 1 || true
  else
    grep -v security <<<"$uris" | head -n 1 || true
  fi
}

# A private apt state: its own lists, cache and architecture.
apt_private() { # dir arch sources-lines
  local dir=$1 arch=$2 sources=$3
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  touch "$dir/status"
  printf '%s\n' "$sources" >"$dir/sources.list"
  cat >"$dir/apt.conf" <<EOF
APT::Architecture "$arch"; APT::Architectures { "$arch"; };
Dir::State "$dir/"; Dir::State::Lists "$dir/lists/"; Dir::State::status "$dir/status";
Dir::Cache "$dir/cache/"; Dir::Etc::SourceList "$dir/sources.list"; Dir::Etc::SourceParts "/nonexistent";
APT::Sandbox::User "root";
EOF
  APT_CONFIG="$dir/apt.conf" apt-get -q update >/dev/null || die "apt-get update failed for $dir"
}

# Mismatched Wine halves fail in odd ways (the server protocol differs between versions).
check() {
  local machine unpacked
  machine=$(machine_wine_version)
  unpacked=$(unpacked_wine_version)
  [ -n "$machine" ] || die "the machine's wine64 is not installed (scripts/setup.sh installs it)"
  [ -n "$unpacked" ] && [ -x "$launcher" ] && [ -x "$qemu" ] ||
    die "the 32-bit runner is missing in $runtime; run scripts/wine32.sh setup (scripts/test.sh does)"
  [ "$machine" = "$unpacked" ] ||
    die "the 32-bit Wine in $runtime is version $unpacked, the machine's Wine is $machine;" \
        "remove $runtime and run scripts/wine32.sh setup (scripts/test.sh does) to unpack the matching version"
}

setup_locked() {
  local version main security debs
  version=$(machine_wine_version)
  [ -n "$version" ] || die "the machine's wine64 is not installed"
  [ -x "$server" ] || die "$server is missing (package wine64)"
  # A complete runner of another version is refused, not replaced (tests may be using it).
  if [ -n "$(unpacked_wine_version)" ] && [ -x "$launcher" ] && [ -x "$qemu" ]; then
    check
    return 0
  fi

  echo "wine32: unpacking the 32-bit runner (Wine $version for i386, qemu-i386 from $qemu_suite) into $runtime"
  main=$(mirror main)
  security=$(mirror security)
  [ -n "$main" ] || die "no Debian mirror found in the apt sources"
  rm -rf "$runtime/wine-version" "$root" "$runtime/qemu" "$runtime/debs"
  debs=$runtime/debs
  mkdir -p "$root" "$debs"
  apt_private "$runtime/apt-i386" i386 "deb $main bookworm main
deb $main bookworm-updates main${security:+
deb $security bookworm-security main}"
  (cd "$debs" && APT_CONFIG="$runtime/apt-i386/apt.conf" apt-get -q download \
      "wine32=$version" "libwine=$version" "${i386_packages[@]}" >/dev/null) ||
    die "cannot download the i386 Wine $version (is this version still on the mirror?)"
  apt_private "$runtime/apt-qemu" amd64 "deb $main $qemu_suite main"
  (cd "$debs" && APT_CONFIG="$runtime/apt-qemu/apt.conf" apt-get -q download qemu-user >/dev/null) ||
    die "cannot download qemu-user from $qemu_suite"
  local deb
  for deb in "$debs"/*_i386.deb; do dpkg-deb -x "$deb" "$root"; done
  dpkg-deb -x "$debs"/qemu-user_*_amd64.deb "$runtime/qemu"
  # Only the i386 emulator is used (the package holds one for every architecture).
  find "$runtime/qemu" -type f ! -path "$qemu" -delete

  # user32 imports zlib1.dll; Wine only loads it when it is tagged as one of its builtins,
  # as libwine's install script would do it.
  local zlib=/usr/i686-w64-mingw32/lib/zlib1.dll
  [ -f "$zlib" ] || die "$zlib is missing (package libz-mingw-w64)"
  { head -c 64 "$zlib"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$zlib"; } \
    >"$root/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"

  # Wine starts every new process (wineboot, services, CreateProcess) through
  # "<bindir>/wine": that path becomes the launcher that runs the real loader under qemu.
  mv "$launcher" "$launcher.real"
  cat >"$launcher" <<EOF
#!/bin/sh
export WINELOADERNOEXEC=1 WINESERVER="$server"
exec "$qemu" -L "$root" -0 "$launcher" "$launcher.real" "\$@"
EOF
  chmod +x "$launcher"
  rm -rf "$runtime/apt-i386" "$runtime/apt-qemu" "$debs"
  # Written last: an interrupted set-up is started again from scratch.
  echo "$version" >"$runtime/wine-version"
}

setup() {
  mkdir -p "$runtime"
  # Build trees of several checkouts may set up at once.
  exec 9>"$runtime.lock"
  flock 9
  setup_locked
}

environment() { # prefix
  export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINESERVER=$server DISPLAY=
  # No debugger on a crash: it would wait for ever.
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=;winedbg.exe=d"
}

prefix() { # prefix ports
  local pfx=$1 ports=$2 reg
  check
  mkdir -p "$ports" "$pfx"
  if [ -f "$pfx/.ready" ] && [ "$(cat "$pfx/.ready")" = "$ports" ]; then return 0; fi
  environment "$pfx"
  "$server" -p10 </dev/null >/dev/null 2>&1 || true
  timeout 300 "$launcher" wineboot -i </dev/null >/dev/null 2>&1 || die "wineboot failed for $pfx"
  reg=$(mktemp --suffix=.reg)
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="null"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n"winedbg.exe"=""\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    for i in 1 2 3 4 5 6 7 8 9; do printf '"COM%s"="%s"\r\n' "$i" "$ports/com$i"; done
  } >"$reg"
  timeout 120 "$launcher" regedit /S "Z:${reg//\//\\}" </dev/null >/dev/null 2>&1 || die "regedit failed for $pfx"
  rm -f "$reg"
  # The port mapping is read when the server starts.
  "$server" -k >/dev/null 2>&1 || true
  "$server" -w >/dev/null 2>&1 || true
  echo "$ports" >"$pfx/.ready"
}

start() { # prefix ports
  prefix "$1" "$2"
  environment "$1"
  # The server prints object dumps when a pty hangs up: keep them out of the test output.
  nohup "$server" -p -f >"$(dirname "$1")/wineserver.log" 2>&1 &
  # Start-up of the prefix's services once, so that the first test does not pay for it.
  timeout 300 "$launcher" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop() { # prefix
  environment "$1"
  "$server" -k >/dev/null 2>&1 || true
}

run() { # prefix program args...
  local pfx=$1
  shift
  check
  environment "$pfx"
  "$server" -p60 </dev/null >/dev/null 2>&1 || true
  exec "$launcher" "$@"
}

case ${1:-} in
  setup) setup ;;
  check) check ;;
  prefix) prefix "$2" "$3" ;;
  start) start "$2" "$3" ;;
  stop) stop "$2" ;;
  run) shift; run "$@" ;;
  launcher) echo "$launcher" ;;
  *) echo "usage: wine32.sh setup|check|prefix PREFIX PORTS|start PREFIX PORTS|stop PREFIX|run PREFIX PROGRAM [ARGS]|launcher" >&2
     exit 2 ;;
esac
