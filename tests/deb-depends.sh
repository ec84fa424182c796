#!/usr/bin/env bash
# deb-depends.sh DEB SUITE: DEB, a .deb built on Debian SUITE (bookworm or
# trixie), depends on each library version that README.md and BUILDING.md
# give for a .deb built there, word for word: a figure such as
# `libstdc++6 (>= 14)` after "Debian 13" is one built on trixie, any other
# is one built on bookworm, as releases are. Fails where README.md gives
# none for SUITE. Needs dpkg-deb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deb=$1
suite=$2
fail() { echo "deb-depends: $*" >&2; exit 1; }
case $suite in
  bookworm | trixie) ;;
  *) fail "no figures for a .deb built on $suite" ;;
esac
depends=$(dpkg-deb -f "$deb" Depends)
[[ -n $depends ]] || fail "$deb has no Depends"
figure='`[a-z0-9.+-]+ \(>= [0-9.:~+-]+\)`'
for doc in README.md BUILDING.md; do
  # The document's text as one line, so that a sentence may wrap anywhere.
  text=$(tr -s ' \n' '  ' <"$top/$doc")
  given=0
  while read -r found; do
    [[ $found == 'Debian 13'* ]] && built=trixie || built=bookworm
    [[ $built == "$suite" ]] || continue
    found=${found#*\`}
    found=${found%\`}
    given=$((given + 1))
    [[ ", $depends, " == *", $found, "* ]] ||
      fail "$doc says a .deb built on $suite needs $found, but $(basename "$deb") has Depends: $depends"
    echo "deb-depends: $doc: a .deb built on $suite needs $found, as $(basename "$deb") does"
  done < <(grep -oE "(Debian 13[^\`]*)?$figure" <<<"$text" || true)
  [[ $doc != README.md || $given != 0 ]] || fail "README.md gives no figure for a .deb built on $suite"
done
