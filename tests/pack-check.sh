#!/usr/bin/env bash
# shellcheck disable=SC2016 # the single-quoted scripts take their own arguments
# pack-check.sh GROUP...: the package checks, each group by its name. Every
# package this machine makes (tests/pack-all.sh) is packed by root from a
# clone of the commit checked out here; that is the reference each
# variation must equal byte for byte:
#   reprotest  reprotest varies environment, build path, ASLR, CPU count,
#              time, file order, home, locale, exec path, time zone, umask;
#   nobody     user nobody packs in a clone of its own under umask 077;
#              root packs the source tarball in that clone, reached
#              through a symbolic link, with an untracked file in it;
#   tmpfs      packed on tmpfs;
#   spaces     the whole default workflow under a path with spaces and
#              non-ASCII names;
#   changelog  a new date in CHANGELOG.md reaches the manual page and the
#              package's file times at the next build;
#   bad-date   a malformed SOURCE_DATE_EPOCH stops configuring and cpack;
#   later      the .deb and .rpm built again a minute later, in another
#              build directory;
#   noexec     the install and package tests of build/default (made by
#              the default workflow) with TMPDIR on a noexec file system.
# Run as root (user nobody, mounts). Needs what tests/pack-all.sh needs,
# and reprotest, disorderfs and faketime for reprotest.
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || { echo "usage: tests/pack-check.sh GROUP..." >&2; exit 2; }
version=$(sed -n 's/^project(subset-sum-mode VERSION \([^ ]*\)$/\1/p' CMakeLists.txt)
deb=subset-sum-mode_${version}_amd64.deb
rpm=subset-sum-mode-$version-1.x86_64.rpm
packs=$(mktemp -d)
chmod 755 "$packs" # user nobody works below it
trap 'rm -rf "$packs"' EXIT
git clone -q --bare . "$packs/repo.git"
fail() { echo "pack-check: $*" >&2; exit 1; }

# reference: root's packages in $packs/root-out, made once.
reference() {
  [[ ! -d $packs/root-out ]] || return 0
  git clone -q "$packs/repo.git" "$packs/root"
  (cd "$packs/root" && tests/pack-all.sh "$packs/root-out")
  packed=$(date +%s)
}
same() { # DIR: its packages are root's, byte for byte
  local p
  for p in "$packs"/root-out/*; do
    cmp "$p" "$1/$(basename "$p")"
  done
}

for group; do
  case $group in
  reprotest)
    git clone -q "$packs/repo.git" "$packs/reprotest"
    (cd "$packs/reprotest" &&
      reprotest --variations=+all,-kernel,-domain_host,-user_group \
        --store-dir="$packs/reprotest-store" -c 'tests/pack-all.sh out' . 'out/*' \
        >"$packs/reprotest.log" 2>&1) || { cat "$packs/reprotest.log"; exit 1; }
    sed -n '/^No differences/p' "$packs/reprotest.log"
    echo "reprotest: environment, build path, ASLR, CPU count, time, file order, home, locale, exec path, time zone and umask vary; every package is the same"
    ;;
  nobody)
    reference
    mkdir "$packs/nobody"
    cp -r "$packs/repo.git" "$packs/nobody/"
    chown -R nobody:nogroup "$packs/nobody"
    runuser -u nobody -- env HOME="$packs/nobody" bash -euo pipefail -c '
      cd "$1" && git clone -q repo.git src && cd src && umask 077 && tests/pack-all.sh ../out
    ' _ "$packs/nobody" >/dev/null
    same "$packs/nobody/out"
    echo "packed by user nobody under umask 077: the same as root's"
    # Root, through a link to that clone of nobody's: git trusts it by its
    # real path only.
    touch "$packs/nobody/src/untracked-notes.txt"
    ln -s nobody/src "$packs/link"
    cmake -S "$packs/link" -B "$packs/link/build/root" -DBUILD_TESTING=OFF >/dev/null
    (cd "$packs/link/build/root" && cpack --config CPackSourceConfig.cmake >/dev/null)
    cmp "$packs/link/build/root/subset-sum-mode-$version.tar.gz" \
      "$packs/root-out/subset-sum-mode-$version.tar.gz"
    echo "source tarball packed by root in a clone that nobody owns, reached through a link: the same as root's, nothing untracked"
    ;;
  tmpfs)
    # Whose directories have other sizes and order than ext4's.
    reference
    unshare -m bash -euo pipefail -c '
      mkdir "$1/tmpfs" && mount -t tmpfs tmpfs "$1/tmpfs"
      git clone -q "$1/repo.git" "$1/tmpfs/src"
      cd "$1/tmpfs/src" && tests/pack-all.sh "$1/tmpfs-out"
    ' _ "$packs"
    same "$packs/tmpfs-out"
    echo "packed on tmpfs: the same as root's on $(stat -f -c %T "$packs")"
    ;;
  spaces)
    reference
    spaced="$packs/a b/ü c/p"
    mkdir -p "$(dirname "$spaced")"
    git clone -q "$packs/repo.git" "$spaced"
    (cd "$spaced" && cmake --workflow --preset default >"$packs/spaced.log" 2>&1) ||
      { cat "$packs/spaced.log"; exit 1; }
    for p in "$deb" "$rpm"; do
      cmp "$spaced/build/default/$p" "$packs/root-out/$p"
    done
    echo "cmake --workflow --preset default under '$spaced': passes; its .deb and .rpm are root's"
    ;;
  changelog)
    git clone -q "$packs/repo.git" "$packs/changelog"
    (unset SOURCE_DATE_EPOCH && cd "$packs/changelog" &&
      cmake --preset default -DBUILD_TESTING=OFF >/dev/null &&
      cmake --build --preset default >/dev/null &&
      sed -i "0,/^## $version (.*)$/s//## $version (2026-01-02 03:04 UTC)/" CHANGELOG.md &&
      cmake --build --preset default >/dev/null &&
      cd build/default && cpack -D PACKAGES=deb >/dev/null &&
      grep -q '^\.TH SUBSET-SUM-MODE 1 2026-01-02 ' subset-sum-mode.1 &&
      times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC0 tar -tv --full-time | awk '{ print $4 " " $5 }' | LC_ALL=C sort -u) &&
      { [[ $times == "2026-01-02 03:04:00" ]] || fail "file times after the edit: $times"; })
    echo "an edited CHANGELOG.md date reaches the manual page and the package's files at the next build"
    ;;
  bad-date)
    reference
    for bad in "" -1 1e9 12x; do
      if SOURCE_DATE_EPOCH=$bad cmake -S . -B "$packs/sde" -DBUILD_TESTING=OFF >"$packs/sde.log" 2>&1; then
        fail "SOURCE_DATE_EPOCH='$bad' was taken"
      fi
      grep -q 'SOURCE_DATE_EPOCH is "'"$bad"'": it must be' "$packs/sde.log" ||
        { cat "$packs/sde.log"; exit 1; }
      rm -rf "$packs/sde"
      if (cd "$packs/root/build/default" &&
        SOURCE_DATE_EPOCH=$bad cpack -B "$packs/sde" >"$packs/sde.log" 2>&1); then
        fail "cpack took SOURCE_DATE_EPOCH='$bad'"
      fi
      grep -q 'SOURCE_DATE_EPOCH is "'"$bad"'": it must be' "$packs/sde.log" ||
        { cat "$packs/sde.log"; exit 1; }
      [[ -z $(find "$packs/sde" -name '*.deb' -o -name '*.rpm' 2>/dev/null) ]] ||
        fail "cpack made packages with SOURCE_DATE_EPOCH='$bad'"
      rm -rf "$packs/sde"
    done
    echo "SOURCE_DATE_EPOCH '', -1, 1e9 and 12x are refused when configuring and packing"
    ;;
  later)
    reference
    wait=$((packed + 60 - $(date +%s)))
    ((wait <= 0)) || sleep "$wait"
    (cd "$packs/root" &&
      cmake --preset default -B build/again -DBUILD_TESTING=OFF >/dev/null &&
      cmake --build build/again >/dev/null &&
      cd build/again && cpack >/dev/null)
    for p in "$deb" "$rpm"; do
      cmp "$packs/root-out/$p" "$packs/root/build/again/$p"
      echo "identical a minute later: $p $(sha256sum "$packs/root-out/$p" | cut -c1-16)"
    done
    ;;
  noexec)
    [[ -f build/default/CTestTestfile.cmake ]] ||
      fail "no tests in build/default: run cmake --workflow --preset default first"
    unshare -m bash -euo pipefail -c '
      mkdir "$1/noexec" && mount -t tmpfs -o noexec tmpfs "$1/noexec"
      TMPDIR=$1/noexec ctest --test-dir build/default --no-tests=error \
        -R "^(install|package)$" >"$1/noexec.log" 2>&1 || { cat "$1/noexec.log"; exit 1; }
      grep -q "tests passed, 0 tests failed out of 2$" "$1/noexec.log" ||
        { cat "$1/noexec.log"; exit 1; }
    ' _ "$packs"
    echo "install and package tests pass with TMPDIR on a noexec file system"
    ;;
  *) echo "pack-check: no group $group" >&2; exit 2 ;;
  esac
done
