#!/usr/bin/env bash
# deb-in-roots.sh DEB [SUITE...]: installs the Debian package DEB with apt
# into a fresh minimal root of each SUITE (default: bookworm and trixie, the
# oldest and newest Debian it serves), side by side, and runs it there: the
# example's exact report, and man finds its page. Roots come from
# tests/debian-root.sh. Needs root, debootstrap and Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
suites=("${@:2}")
((${#suites[@]})) || suites=(bookworm trixie)
work=$(mktemp -d /var/tmp/deb-in-roots-XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT

try() { # SUITE: the package in a fresh root of SUITE
  local root=$work/$1
  "$here/debian-root.sh" "$1" "$root"
  cp "$deb" "$root/tmp/"
  "$here/in-root.sh" "$root" '
    { apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "/tmp/$1" man-db; } >/tmp/apt.log 2>&1 ||
      { cat /tmp/apt.log >&2; exit 1; }
    out=$(echo 3 1 2 3 | subset-sum-mode; echo .)
    [[ $out == "$(printf "2\n3 .")" ]] || { echo "the example gave: ${out%.}" >&2; exit 1; }
    page=$(man -w subset-sum-mode)
    [[ $page == /usr/share/man/man1/subset-sum-mode.1.gz ]] ||
      { echo "man -w: $page" >&2; exit 1; }
    . /etc/os-release
    echo "$PRETTY_NAME: installs $(dpkg-query -W -f="\${Version}, needing \${Depends}" subset-sum-mode); the example gives 2, 3 and a space; man -w: $page"
  ' "$(basename "$deb")"
}
for suite in "${suites[@]}"; do
  try "$suite" >"$work/$suite.log" 2>&1 &
done
failed=0
for suite in "${suites[@]}"; do
  wait -n || failed=1
done
for suite in "${suites[@]}"; do
  sed "s/^/$suite: /" "$work/$suite.log"
done
exit "$failed"
