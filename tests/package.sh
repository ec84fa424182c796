#!/usr/bin/env bash
# Builds the Debian package and the RPM from the build tree and checks them:
# contents, dependencies, version, licence, changelogs (made from a
# CHANGELOG.md that holds every character CMake's lists give a meaning to),
# that the unpacked program runs, that the packager's umask changes no
# byte of either, and that packing says nothing on standard error and
# leaves only the packages.
set -euo pipefail
build=$1
version=$2
# In the build folder, where the user packs (and may run programs, as a
# noexec temporary folder may not allow).
out=$(mktemp -d "$build/package-test.XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() { echo "package: $*" >&2; exit 1; }
cat >"$out/CHANGELOG.md" <<END
# Changelog

## $version (2026-12-20 11:00 UTC)

- A [link wrapped over
  two lines](https://example.invalid/a;b), a lone [ and a ]
- A backslash \\ and \\; and 100% of it

## 1.0.0 (2026-12-20 03:35 UTC)

- First release.
END
# pack UMASK DIR: both packages, built under that umask, into DIR, with
# nothing on standard error (no tool's warning or error, such as rpmbuild's
# for a macro it deprecates or a database this user cannot write).
pack() {
  local failed=0
  (umask "$1" && cpack --config "$build/CPackConfig.cmake" \
    -D CPACK_SUBSET_SUM_MODE_CHANGELOG="$out/CHANGELOG.md" -B "$2" >/dev/null 2>"$out/stderr") ||
    failed=1
  cat "$out/stderr" >&2
  ((!failed)) || fail "cpack failed under umask $1"
  [[ ! -s $out/stderr ]] || fail "packing under umask $1 says the above on standard error"
}
pack 022 "$out/022"
pack 077 "$out/077"
deb=$(echo "$out"/022/subset-sum-mode_"$version"_*.deb)
rpm=$(echo "$out"/022/subset-sum-mode-"$version"-1.*.rpm)
test -f "$deb" || fail "no .deb"
test -f "$rpm" || fail "no .rpm"
# Only the packages where the user looks, and cpack's own scratch folder.
made=$(cd "$out/022" && LC_ALL=C ls -A)
[[ $made == "$(printf '%s\n' _CPack_Packages "$(basename "$rpm")" "$(basename "$deb")" | LC_ALL=C sort)" ]] ||
  fail "packing leaves in its folder: ${made//$'\n'/ }"
for p in "$deb" "$rpm"; do
  cmp "$p" "$out/077/$(basename "$p")" || fail "$(basename "$p") differs under umask 077"
done

# The Debian package.
contents=$(dpkg-deb -c "$deb")
grep -q ' \./usr/bin/subset-sum-mode$' <<<"$contents" || fail "no usr/bin/subset-sum-mode"
grep -q ' \./usr/share/man/man1/subset-sum-mode\.1\.gz$' <<<"$contents" ||
  fail "no gzipped manual page"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
[[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] ||
  fail "architecture is not this machine's"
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
maintainer=$(dpkg-deb -f "$deb" Maintainer)
expected="subset-sum-mode ($version) unstable; urgency=medium

  * A [link wrapped over
    two lines](https://example.invalid/a;b), a lone [ and a ]
  * A backslash \\ and \\; and 100% of it

 -- $maintainer  Sun, 20 Dec 2026 11:00:00 +0000

subset-sum-mode (1.0.0) unstable; urgency=medium

  * First release.

 -- $maintainer  Sun, 20 Dec 2026 03:35:00 +0000"
[[ $(zcat "$doc/changelog.gz") == "$expected" ]] ||
  fail "Debian changelog is: $(zcat "$doc/changelog.gz")"
dpkg-parsechangelog -l "$doc/changelog.gz" -S Version >/dev/null ||
  fail "Debian changelog does not parse"

# The RPM, read with a database of the test's own: the system's may be one
# this user cannot write.
rpmdb=$(cd "$out" && pwd)/rpmdb
rpm() { command rpm --dbpath "$rpmdb" "$@"; }
[[ $(rpm -qp --qf '%{VERSION}-%{RELEASE} %{LICENSE}' "$rpm") == "$version-1 MIT" ]] ||
  fail "RPM version or licence: $(rpm -qp --qf '%{VERSION}-%{RELEASE} %{LICENSE}' "$rpm")"
files=$(rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILEMODES:perms} %{FILENAMES}\n]' "$rpm")
expected=" -rwxr-xr-x /usr/bin/subset-sum-mode
 drwxr-xr-x /usr/share/licenses/subset-sum-mode
l -rw-r--r-- /usr/share/licenses/subset-sum-mode/LICENSE
d -rw-r--r-- /usr/share/man/man1/subset-sum-mode.1.gz"
[[ $files == "$expected" ]] || fail "RPM holds: $files"
rpm -qpR "$rpm" | grep -q '^libstdc++\.so\.6' || fail "RPM requires no libstdc++"
expected="* Sun Dec 20 2026 $maintainer - $version-1
- A [link wrapped over
  two lines](https://example.invalid/a;b), a lone [ and a ]
- A backslash \\ and \\; and 100% of it

* Sun Dec 20 2026 $maintainer - 1.0.0-1
- First release."
[[ $(rpm -qp --changelog "$rpm") == "$expected" ]] ||
  fail "RPM changelog is: $(rpm -qp --changelog "$rpm")"
echo "package: $(basename "$deb") and $(basename "$rpm") hold the program," \
  "its manual page, licence and changelog, the same under any umask"
