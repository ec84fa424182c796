#!/usr/bin/env bash
# Starts (start) or stops (stop) a lasting Wine server for the tests that run
# a Windows program under the launcher $2. Without one, each call's Wine
# would start a server that keeps the call's output pipes open for seconds
# after it ends; the first start also sets up the Wine prefix, once.
set -euo pipefail
server=$(dirname "$2")/wineserver
export WINEDEBUG=-all
case $1 in
start)
  "$server" -p </dev/null >/dev/null 2>&1
  "$2" wineboot -i </dev/null >/dev/null 2>&1
  ;;
stop) "$server" -k </dev/null >/dev/null 2>&1 || true ;;
esac
