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
#              the default workflow) with TMPDIR on a noexec file system;
#   ahead      CHANGELOG.md's newest entry dated a day ahead: every file of
#              the .deb and .rpm is dated at it exactly;
#   setgid     packed under a setgid TMPDIR (mode 2777);
#   shlibdeps  a program linked against a libstdc++.so.6 that no package
#              owns: dpkg-shlibdeps fails, and so does the .deb;
#   tar        a tar that fails: no tarball;
#   unreadable user nobody's clone with a tracked file it cannot read: no
#              source tarball;
#   signals    packing ended by SIGINT, SIGTERM or SIGHUP leaves nothing in
#              TMPDIR;
#   odd-names  pack-zip.sh of a folder named -NAME, and of names with a
#              line feed or carriage return (refused); a TMPDIR with %{
#              refused for the RPM; a package named twice packed once;
#   relative   cmake/pack.sh run by hand with a relative OUT packs the
#              static tarball that cpack packs;
#   no-rows    tests/package-lines.sh fails when BUILDING.md's table gives
#              it no row, tests/web-zip-in-root.sh when the README gives
#              no install command for the web ZIP.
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
# refused LOG WHY CPACK-ARGS...: cpack in root's default build fails,
# saying WHY, and makes no package.
refused() {
  local log=$1 why=$2 out
  out=$(mktemp -d "$packs/refused.XXXXXX")
  if (cd "$packs/root/build/default" && cpack "${@:3}" -B "$out" >"$log" 2>&1); then
    fail "cpack ${*:3} passed: $(cat "$log")"
  fi
  grep -qF -- "$why" "$log" || { cat "$log"; fail "cpack ${*:3} failed, but not saying: $why"; }
  [[ -z $(find "$out" -maxdepth 1 -type f) ]] || fail "cpack ${*:3} failed, yet made $(ls "$out")"
}
# dated DATE PACKAGES: in a clone whose newest CHANGELOG.md entry is then
# dated DATE (YYYY-MM-DD HH:MM, UTC) after a first build, the next build
# dates the manual page so, and every file of the PACKAGES (deb, or deb;rpm)
# at DATE exactly.
dated() {
  local when times
  when=$(date -u -d "$1" +%s)
  [[ -d $packs/dated ]] || (unset SOURCE_DATE_EPOCH && git clone -q "$packs/repo.git" "$packs/dated" &&
    cd "$packs/dated" && cmake --preset default -DBUILD_TESTING=OFF >/dev/null &&
    cmake --build --preset default >/dev/null)
  (unset SOURCE_DATE_EPOCH && cd "$packs/dated" &&
    sed -i "0,/^## $version (.*)$/s//## $version ($1 UTC)/" CHANGELOG.md &&
    cmake --build --preset default >/dev/null &&
    cd build/default && cpack -D PACKAGES="$2" >/dev/null)
  grep -q "^\.TH SUBSET-SUM-MODE 1 ${1% *} " "$packs/dated/build/default/subset-sum-mode.1" ||
    fail "the manual page is not dated ${1% *}"
  dpkg-deb --fsys-tarfile "$packs/dated/build/default/$deb" >"$packs/dated-data.tar"
  dpkg-deb --ctrl-tarfile "$packs/dated/build/default/$deb" >"$packs/dated-control.tar"
  times=$(cat <(TZ=UTC0 tar -tv --full-time -f "$packs/dated-data.tar") \
    <(TZ=UTC0 tar -tv --full-time -f "$packs/dated-control.tar") | awk '{ print $4 " " $5 }')
  [[ $(LC_ALL=C sort -u <<<"$times") == "$1:00" ]] || fail "the .deb's file times: $(LC_ALL=C sort -u <<<"$times")"
  [[ $2 == *rpm* ]] || return 0
  times=$(rpm -qp --qf '[%{FILEMTIMES}\n]' "$packs/dated/build/default/$rpm" | LC_ALL=C sort -u)
  [[ $times == "$when" ]] || fail "the .rpm's file times: $times, not $when"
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
  relative)
    # pack.sh changes folders as it packs: OUT is taken from where it starts.
    reference
    newest=$(sed -n 's/^## [^ ]* (\([0-9-]*\) \([0-9:]*\) UTC)$/\1 \2/p' "$packs/root/CHANGELOG.md" | head -1)
    tarball=subset-sum-mode-$version-linux-x86_64.tar.gz
    (cd "$packs/root/build/static-x86_64" && mkdir relative &&
      SOURCE_DATE_EPOCH=$(date -u -d "$newest" +%s) PACK_NAME=subset-sum-mode \
        PACK_VERSION=$version PACK_FILE_NAME=${tarball%.tar.gz} PACK_SOURCE_DIR=../.. \
        PACK_BUILD_DIR=. PACK_STRIP=strip sh ../../cmake/pack.sh relative tgz)
    cmp "$packs/root-out/$tarball" "$packs/root/build/static-x86_64/relative/$tarball"
    echo "cmake/pack.sh relative tgz, in build/static-x86_64: $tarball as cpack packs it"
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
    dated "2026-01-02 03:04" deb
    echo "an edited CHANGELOG.md date reaches the manual page and the package's files at the next build"
    ;;
  ahead)
    # A release prepared for tomorrow: dpkg-deb and rpmbuild only clamp
    # times later than SOURCE_DATE_EPOCH.
    ahead=$(date -u -d '+1 day' '+%Y-%m-%d %H:%M')
    dated "$ahead" "deb;rpm"
    echo "CHANGELOG.md's newest entry dated $ahead UTC, a day ahead: every file of the .deb and the .rpm is dated at it"
    ;;
  setgid)
    # Folders made in it would take its setgid bit.
    reference
    mkdir -m 2777 "$packs/setgid-tmp"
    for b in default static-x86_64 windows-x64; do
      (cd "$packs/root/build/$b" && TMPDIR=$packs/setgid-tmp cpack -B "$packs/setgid-out/$b" >/dev/null)
    done
    (cd "$packs/root/build/default" && TMPDIR=$packs/setgid-tmp \
      cpack --config CPackSourceConfig.cmake -B "$packs/setgid-out/default" >/dev/null)
    mkdir "$packs/setgid"
    cp "$packs"/setgid-out/*/*.{deb,rpm,tar.gz,zip} "$packs/setgid/"
    same "$packs/setgid"
    [[ -z $(ls -A "$packs/setgid-tmp") ]] || fail "left in TMPDIR: $(ls -A "$packs/setgid-tmp")"
    echo "packed under a setgid TMPDIR (mode 2777): the same as root's"
    ;;
  shlibdeps)
    # A library that no package owns gives dpkg-shlibdeps nothing to depend on.
    git clone -q "$packs/repo.git" "$packs/shlibdeps"
    mkdir "$packs/lib"
    cp "$(g++ -print-file-name=libstdc++.so.6)" "$packs/lib/"
    cmake -S "$packs/shlibdeps" -B "$packs/shlibdeps/build" -DBUILD_TESTING=OFF \
      -DCMAKE_EXE_LINKER_FLAGS="-Wl,-rpath,$packs/lib" >/dev/null
    cmake --build "$packs/shlibdeps/build" >/dev/null
    ldd "$packs/shlibdeps/build/subset-sum-mode" | grep -q "$packs/lib/libstdc++" ||
      fail "the program does not load $packs/lib/libstdc++.so.6"
    if (cd "$packs/shlibdeps/build" && cpack -D PACKAGES=deb >"$packs/shlibdeps.log" 2>&1); then
      fail "a .deb without its libraries was made: $(cat "$packs/shlibdeps.log")"
    fi
    grep -q 'dpkg-shlibdeps could not find the libraries' "$packs/shlibdeps.log" ||
      { cat "$packs/shlibdeps.log"; exit 1; }
    [[ ! -e $packs/shlibdeps/build/$deb ]] || fail "a .deb was left: $deb"
    echo "a program whose libstdc++.so.6 no package owns: dpkg-shlibdeps fails, and no .deb is made"
    ;;
  tar)
    # GNU tar's status when it could not read a file, after its message.
    reference
    mkdir "$packs/bad-tar"
    printf '#!/bin/sh\necho "tar: a file: Cannot open: Permission denied" >&2\nexit 2\n' >"$packs/bad-tar/tar"
    chmod 755 "$packs/bad-tar/tar"
    for b in static-x86_64 source; do
      args=() dir=$b
      [[ $b != source ]] || args=(--config CPackSourceConfig.cmake) dir=default
      if (cd "$packs/root/build/$dir" &&
        PATH=$packs/bad-tar:$PATH cpack "${args[@]}" -B "$packs/tar-$b" >"$packs/tar.log" 2>&1); then
        fail "the $b tarball was made though tar failed: $(cat "$packs/tar.log")"
      fi
      grep -q 'Cannot open' "$packs/tar.log" || { cat "$packs/tar.log"; exit 1; }
      [[ -z $(find "$packs/tar-$b" -maxdepth 1 -name '*.tar.gz') ]] || fail "a $b tarball was left"
    done
    echo "a failing tar: no static or source tarball"
    ;;
  unreadable)
    # A tracked file that the packer cannot read, as user nobody in its
    # own clone (root reads any file).
    mkdir "$packs/unreadable"
    cp -r "$packs/repo.git" "$packs/unreadable/"
    chown -R nobody:nogroup "$packs/unreadable"
    if runuser -u nobody -- env HOME="$packs/unreadable" bash -euo pipefail -c '
      cd "$1" && git clone -q repo.git src && cd src && chmod 000 .ci/run &&
        cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null &&
        cd build && cpack --config CPackSourceConfig.cmake
    ' _ "$packs/unreadable" >"$packs/unreadable.log" 2>&1; then
      fail "a source tarball without .ci/run was made: $(cat "$packs/unreadable.log")"
    fi
    grep -q "cannot copy every file" "$packs/unreadable.log" || { cat "$packs/unreadable.log"; exit 1; }
    [[ -z $(find "$packs/unreadable/src/build" -maxdepth 1 -name '*.tar.gz') ]] ||
      fail "a source tarball was left"
    echo "a tracked file that user nobody cannot read stops the source tarball: $(grep -m1 'Permission denied' "$packs/unreadable.log")"
    ;;
  signals)
    # Each signal to cpack's process group, as a terminal sends them,
    # once the staging folder is there; three times, as the signal meets
    # the packing at other steps.
    reference
    for try in INT-1 TERM-1 HUP-1 INT-2 TERM-2 HUP-2 INT-3 TERM-3 HUP-3; do
      signal=${try%-*} tmp=$packs/signal-$try
      mkdir "$tmp"
      set -m
      (cd "$packs/root/build/default" && TMPDIR=$tmp exec cpack -B "$tmp.out" >/dev/null 2>&1) &
      set +m
      group=$!
      for ((k = 0; k < 1000; ++k)); do
        [[ -z $(ls -A "$tmp") ]] || break
        sleep 0.01
      done
      [[ -n $(ls -A "$tmp") ]] || fail "packing made no staging folder in $tmp"
      kill -s "$signal" -- "-$group"
      if { wait "$group"; } 2>/dev/null; then fail "packing was not ended by SIG$signal"; fi
      while kill -0 -- "-$group" 2>/dev/null; do sleep 0.1; done
      [[ -z $(ls -A "$tmp") ]] || fail "SIG$signal left in TMPDIR: $(cd "$tmp" && find . | head -n 20)"
    done
    echo "packing ended by SIGINT, SIGTERM and SIGHUP, three times each, leaves nothing in TMPDIR"
    ;;
  odd-names)
    reference
    # A folder named as an option.
    mkdir -p "$packs/odd/-web/sub"
    echo page >"$packs/odd/-web/sub/index.html"
    (cd "$packs/odd" && sh "$OLDPWD/cmake/pack-zip.sh" -web -web.zip 0)
    [[ $(unzip -Z1 "$packs/odd/-web.zip") == "$(printf '%s\n' -web/ -web/sub/ -web/sub/index.html)" ]] ||
      fail "the ZIP of -web holds: $(unzip -Z1 "$packs/odd/-web.zip")"
    # zip -@ would leave out a name with a line feed or carriage return:
    # each is refused, and named as shown.
    for shown in 'b\nc' 'c\rr'; do
      mkdir -p "$packs/odd/lf/sub"
      echo page >"$packs/odd/lf/sub/$(printf '%b' "$shown")"
      if sh cmake/pack-zip.sh "$packs/odd/lf" "$packs/odd/lf.zip" 0 2>"$packs/odd/lf.log"; then
        fail "pack-zip.sh packed sub/$shown: $(unzip -Z1 "$packs/odd/lf.zip")"
      fi
      grep -qF "holds a line feed or carriage return: \"$packs/odd/lf/sub/$shown\"" "$packs/odd/lf.log" ||
        { cat "$packs/odd/lf.log"; fail "pack-zip.sh refused sub/$shown without naming it"; }
      [[ ! -e $packs/odd/lf.zip ]] || fail "pack-zip.sh refused sub/$shown, yet made a ZIP"
      rm -r "$packs/odd/lf"
    done
    # rpmbuild would expand macros in a TMPDIR's name, as it splits it at spaces.
    mkdir "$packs/odd/a%{name}b"
    TMPDIR="$packs/odd/a%{name}b" refused "$packs/odd.log" "set TMPDIR to a path without spaces or %" -D PACKAGES=rpm
    # A package named twice is packed once.
    (cd "$packs/root/build/default" && cpack -D "PACKAGES=deb;rpm;deb" -B "$packs/odd/twice" >/dev/null)
    for p in "$deb" "$rpm"; do
      cmp "$packs/odd/twice/$p" "$packs/root-out/$p"
    done
    echo "pack-zip.sh packs a folder named -web and refuses names with a line feed or carriage return; a TMPDIR with %{ is refused for the RPM; PACKAGES=deb;rpm;deb packs each once, as root's"
    ;;
  no-rows)
    # A changed header: its rows are not read, and nothing is tried.
    git clone -q "$packs/repo.git" "$packs/rows"
    sed -i 's/^| target | build | tested |/| target | build | tests |/' "$packs/rows/BUILDING.md"
    if "$packs/rows/tests/package-lines.sh" >"$packs/rows.log" 2>&1; then
      fail "tests/package-lines.sh passed on a table it read no row of: $(cat "$packs/rows.log")"
    fi
    grep -q 'no row' "$packs/rows.log" || { cat "$packs/rows.log"; exit 1; }
    echo "tests/package-lines.sh fails when it reads no row of BUILDING.md's table: $(tail -1 "$packs/rows.log")"
    # The README's section "In a browser" without its install command.
    sed -i '/^## In a browser$/,/^## [^I]/s/`apt-get install [^`]*`/the web server/' "$packs/rows/README.md"
    if "$packs/rows/tests/web-zip-in-root.sh" /dev/null >"$packs/rows.log" 2>&1; then
      fail "tests/web-zip-in-root.sh passed with no install command: $(cat "$packs/rows.log")"
    fi
    grep -q 'no one install command' "$packs/rows.log" ||
      { cat "$packs/rows.log"; fail "tests/web-zip-in-root.sh failed, but not saying that the README gives no install command"; }
    echo "tests/web-zip-in-root.sh fails when the README gives no install command for the web ZIP: $(tail -1 "$packs/rows.log")"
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
