# Sourced by the scripts that run Windows programs by hand (not by the tests, whose ctest
# fixture does the same). Sets up the 64-bit build tree's Wine prefix and environment and
# keeps one Wine server running; wine_session_end ends it only if wine_session_start
# started it (a second server for the same prefix exits at once).
# Needs $root, the repository root.

wine_session_start() {
  export WINEPREFIX="$root/build/win64/wine/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINE_PORTS="$root/build/win64/wine/ports" WIN64_BUILD_DIR="$root/build/win64" DIST_ROOT="$root/dist"
  "$root/scripts/wineprefix.sh" "$WINEPREFIX" "$WINE_PORTS"
  # The server prints object dumps when a pty hangs up: they go to a log, not the terminal.
  wineserver -p -f >"$root/build/win64/wine/wineserver-session.log" 2>&1 &
  local server=$!
  sleep 1
  wine_session_started=0
  if kill -0 "$server" 2>/dev/null; then wine_session_started=1; fi
}

wine_session_end() {
  if [ "${wine_session_started:-0}" = 1 ]; then wineserver -k >/dev/null 2>&1 || true; fi
}

# The same for the 32-bit build tree, through the 32-bit runner (scripts/wine32.sh): the
# launcher goes to $WINE, the tree and deliverables under test to WINDOWS_BUILD_DIR and
# DIST_DIR (the tests' and benchmarks' client reads them). Use it in a subshell when the
# 64-bit session is needed as well: the variables have the same names.
wine32_session_start() {
  local dir="$root/build/win32/wine"
  "$root/scripts/wine32.sh" start "$dir/prefix" "$dir/ports"
  export WINEPREFIX="$dir/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINE="$("$root/scripts/wine32.sh" launcher)" WINESERVER=/usr/lib/wine/wineserver64
  export WINE_PORTS="$dir/ports" WINDOWS_BUILD=win32 WINDOWS_BUILD_DIR="$root/build/win32"
  export WIN64_BUILD_DIR="$root/build/win32" DIST_ROOT="$root/dist" DIST_DIR="$root/dist/win32"
}

wine32_session_end() {
  "$root/scripts/wine32.sh" stop "$root/build/win32/wine/prefix"
}
