#!/usr/bin/env bash
# pack-twice.sh BUILD PACKAGE [CPACK OPTION...]: packs BUILD's PACKAGE
# (made there before) again, under umask 077, into a folder of its own, and
# checks that no byte differs and that the folder holds the package alone
# (beside cpack's scratch folder).
set -euo pipefail
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
(cd "$1" && umask 077 && cpack "${@:3}" -B "$again" >/dev/null)
cmp "$2" "$again/$(basename "$2")"
left=$(cd "$again" && LC_ALL=C ls -A)
[[ $left == "$(printf '%s\n' _CPack_Packages "$(basename "$2")" | LC_ALL=C sort)" ]] ||
  { echo "pack-twice.sh: packing leaves beside $(basename "$2"): ${left//$'\n'/ }" >&2; exit 1; }
echo "packed again under umask 077, identical: $(basename "$2") $(sha256sum "$2" | cut -c1-16)"
