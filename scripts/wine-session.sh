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
