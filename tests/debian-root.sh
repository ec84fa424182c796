#!/usr/bin/env bash
# debian-root.sh SUITE DIR: makes DIR a fresh minimal Debian root of SUITE
# (bookworm, trixie, sid, ...), unpacked from a tarball of a
# `debootstrap --variant=minbase` root that is made on first use and kept
# in SUBSET_SUM_MODE_ROOTS (default /var/cache/subset-sum-mode/roots), so
# that many tries share one debootstrap. Remove the tarball, or name
# another folder, for a root of today's archive. Needs root and debootstrap.
set -euo pipefail
suite=$1
dir=$2
cache=${SUBSET_SUM_MODE_ROOTS:-/var/cache/subset-sum-mode/roots}
mkdir -p "$cache" "$dir"
tarball=$cache/$suite.tar
# One maker at a time; the others wait for its tarball.
exec 9>"$tarball.lock"
flock 9
if [[ ! -f $tarball ]]; then
  made=$(mktemp -d "$cache/$suite-XXXXXX")
  trap 'rm -rf --one-file-system "$made"' EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  trap 'exit 129' HUP
  debootstrap --variant=minbase "$suite" "$made/root" http://deb.debian.org/debian \
    >"$made/log" 2>&1 || { cat "$made/log" >&2; exit 1; }
  # Without the downloaded packages: a root's apt starts with an empty cache.
  find "$made/root/var/cache/apt/archives" -name '*.deb' -delete
  tar -C "$made/root" --numeric-owner --xattrs -cf "$made/tar" .
  mv "$made/tar" "$tarball"
fi
flock -u 9
tar -C "$dir" --numeric-owner --xattrs -xpf "$tarball"
