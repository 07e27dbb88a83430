#!/usr/bin/env bash
# start PREFIX PORTS: create the prefix if needed and keep one Wine server alive for a test run.
# stop PREFIX PORTS:  end that server (by its prefix only). Wine's own output goes to a log.
set -euo pipefail
cmd=$1 prefix=$2 ports=$3
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $cmd in
  start)
    "$here/wineprefix.sh" "$prefix" "$ports"
    mkdir -p "$(dirname "$prefix")"
    # The server prints object dumps when a pty hangs up: keep them out of the test output.
    nohup wineserver -p -f >"$(dirname "$prefix")/wineserver.log" 2>&1 &
    # Start-up of the prefix's services once, so that the first test does not pay for it.
    wine cmd /c exit >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
esac
