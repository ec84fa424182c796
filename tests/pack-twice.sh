#!/usr/bin/env bash
# pack-twice.sh BUILD PACKAGE [CPACK OPTION...]: packs BUILD's PACKAGE
# (made there before) again, under umask 077, into a folder of its own, and
# checks that no byte differs.
set -euo pipefail
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
(cd "$1" && umask 077 && cpack "${@:3}" -B "$again" >/dev/null)
cmp "$2" "$again/$(basename "$2")"
echo "packed again under umask 077, identical: $(basename "$2") $(sha256sum "$2" | cut -c1-16)"
