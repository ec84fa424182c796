#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it with dpkg-deb:
# contents, dependencies, version, and that the unpacked program runs.
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(echo "$out"/subset-sum-mode_"$version"_*.deb)
test -f "$deb"

fail() { echo "package: $*" >&2; exit 1; }
contents=$(dpkg-deb -c "$deb")
grep -q ' \./usr/bin/subset-sum-mode$' <<<"$contents" || fail "no usr/bin/subset-sum-mode"
grep -q ' \./usr/share/man/man1/subset-sum-mode\.1\.gz$' <<<"$contents" ||
  fail "no gzipped manual page"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "does not depend on $lib: $depends"
done
for field in Maintainer Description; do
  [[ -n $(dpkg-deb -f "$deb" $field) ]] || fail "no $field"
done

dpkg-deb -x "$deb" "$out/root"
[[ $("$out/root/usr/bin/subset-sum-mode" --version) == "subset-sum-mode $version" ]] ||
  fail "unpacked program does not say its version"
gzip -t "$out/root/usr/share/man/man1/subset-sum-mode.1.gz"

doc=$out/root/usr/share/doc/subset-sum-mode
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no Expat licence"
grep -q 'Permission is hereby granted' "$doc/copyright" || fail "copyright lacks the licence text"
# The changelog is Debian's format, and its newest entry is this version.
changes=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version 2>&1) ||
  fail "changelog does not parse: $changes"
[[ $changes == "$version" ]] || fail "changelog's newest entry is $changes"
echo "package: $(basename "$deb") holds the program, its manual page, copyright and changelog"
