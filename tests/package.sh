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
echo "package: $(basename "$deb") holds the program and its manual page"
