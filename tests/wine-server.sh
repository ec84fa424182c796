#!/usr/bin/env bash
# wine-server.sh start|stop LAUNCHER PREFIX: starts or stops a lasting Wine
# server for the tests that run a Windows program under LAUNCHER, in a Wine
# prefix of their own. Without one, each call's Wine would start a server
# that keeps the call's output pipes open for seconds after it ends. The
# first start also sets up the prefix, once for the build.
set -euo pipefail
server=$(dirname "$2")/wineserver
export WINEPREFIX=$3 WINEDEBUG=-all
case $1 in
start)
  mkdir -p "$3"
  "$server" -k </dev/null >/dev/null 2>&1 || true # one left by a killed run
  "$server" -p </dev/null >/dev/null 2>&1
  # Without address-space randomization, which now and then keeps Wine
  # from starting.
  setarch -R "$2" wineboot -i </dev/null >/dev/null 2>&1
  ;;
stop) "$server" -k </dev/null >/dev/null 2>&1 || true ;;
esac
