#!/bin/sh
# pack.sh OUT PACKAGE...: stages the build's install tree once and packs
# each PACKAGE from it into OUT (deb, rpm, tgz, zip), or packs the source
# tree (source), each the same byte for byte whoever packs it, where, and
# under whatever umask, locale, time zone or file system: entries in name
# order, owned by root, modes set (directories and programs 755, files
# 644), every time SOURCE_DATE_EPOCH. cmake/pack.cmake gives the rest in
# PACK_* variables. Needs GNU tar, gzip, and for each package its tool:
# dpkg-deb and dpkg-shlibdeps, rpmbuild, zip; git in a clone.
set -eu
export LC_ALL=C TZ=UTC0
# OUT as an absolute path: packing changes folders.
case $1 in
/*) out=$1 ;;
*) out=$PWD/$1 ;;
esac
shift
here=$(dirname "$0")
# shellcheck source=cmake/pack-tree.sh
. "$here/pack-tree.sh" # scratch, fix
date=$SOURCE_DATE_EPOCH
name=$PACK_NAME
version=$PACK_VERSION
fail() {
  echo "pack.sh: $*" >&2
  exit 1
}
# need PACKAGE TOOL DEBIAN-PACKAGE: TOOL is installed, or PACKAGE is refused.
need() {
  command -v "$2" >/dev/null ||
    fail "no $1 package without $2: install it (Debian package $3)"
}
for package; do
  case $package in
  deb) need deb dpkg-deb dpkg && need deb dpkg-shlibdeps dpkg-dev ;;
  rpm) need rpm rpmbuild rpm ;;
  zip) need zip zip zip ;;
  esac
done
scratch

# tgz TARBALL DIR ENTRY...: the ENTRYs of DIR, with all they hold (tar
# first, then gzip: a pipe would take gzip's status only).
tgz() {
  (cd "$2" && shift 2 && tar --sort=name --format=gnu \
    --owner=root:0 --group=root:0 --mtime="@$date" -cf "$work/archive.tar" "$@")
  gzip -9n <"$work/archive.tar" >"$1"
  rm "$work/archive.tar"
}

if [ "$1" = source ]; then
  # In a clone, the files that git tracks (read in one that another user
  # owns too); elsewhere everything but .git and build folders.
  src=$(cd "$PACK_SOURCE_DIR" && pwd -P) # git trusts physical paths only
  git() { command git -c safe.directory="$src" -c core.quotePath=off -C "$src" "$@"; }
  top=$(git rev-parse --show-toplevel 2>/dev/null || true)
  if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$src" ]; then
    changed=$(git status --porcelain --untracked-files=no)
    [ -z "$changed" ] || printf '%s\n%s\n' \
      "pack.sh: the source tarball holds uncommitted changes, as the work tree has them:" \
      "$changed" >&2
    git ls-files -z >"$work/files"
  elif [ -e "$src/.git" ]; then
    fail "$src is a git clone that git cannot read: install git, so that only the files it tracks are packed"
  else
    (cd "$src" && find . \( -path ./.git -o -path './build*' \) -prune -o ! -type d -print0) \
      >"$work/files"
  fi
  tree=$work/source/$PACK_SOURCE_FILE_NAME
  mkdir -p "$tree"
  # Tracked files deleted from the work tree are left out; a file that
  # cannot be copied stops the packing (status 255 stops xargs).
  # shellcheck disable=SC2016 # expanded by that shell
  (cd "$src" && xargs -0 sh -c 'for f; do
    if [ -e "$f" ] || [ -L "$f" ]; then cp -P --parents "$f" "$0" || exit 255; fi
  done' "$tree" <"$work/files") || fail "cannot copy every file of $src: no source tarball"
  [ -n "$(find "$tree" ! -type d | head -n 1)" ] || fail "no files in $src"
  fix "$tree" "$date"
  tgz "$out/$PACK_SOURCE_FILE_NAME.tar.gz" "$work/source" "$PACK_SOURCE_FILE_NAME"
  exit 0
fi

# The install tree, once. Installed by its component (every rule has the
# default one), so that the build's install_manifest.txt stays the list of
# what the user's own cmake --install put in place, which the README's way
# to remove it reads; the component's manifest, which names the staging
# tree, is put back as it was.
stage=$work/stage
manifest=$PACK_BUILD_DIR/install_manifest_Unspecified.txt
[ ! -f "$manifest" ] || cp -p "$manifest" "$work/manifest"
DESTDIR=$stage cmake --install "$PACK_BUILD_DIR" --prefix / --component Unspecified >/dev/null
if [ -f "$work/manifest" ]; then mv -f "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
if [ -f "$stage/$name.exe" ]; then
  "$PACK_STRIP" "$stage/$name.exe"
else
  "$PACK_STRIP" --remove-section=.comment --remove-section=.note "$stage/bin/$name"
fi

# usr PACKAGE: the install tree under PACKAGE's usr, its manual pages gzipped.
usr() {
  mkdir -p "$work/$1"
  cp -R "$stage" "$work/$1/usr"
  find "$work/$1/usr/share/man" -name '*.1' -exec gzip -9n {} +
}
# changelog deb|rpm: CHANGELOG.md's releases, "## VERSION (YYYY-MM-DD
# HH:MM UTC)" and their "- " items, in Debian's or RPM's format; the newest
# must be this version.
changelog() {
  awk -v format="$1" -v name="$name" -v version="$version" -v who="$PACK_CONTACT" '
    function fail(why) { print "pack.sh: " why > "/dev/stderr"; failed = 1; exit 1 }
    function flush() { if (entry != "" && format == "deb") printf "%s\n", trailer }
    /^## [^ ]+ \([0-9]+-[0-9]+-[0-9]+ [0-9]+:[0-9]+ UTC\)$/ {
      if (entry == "" && $2 != version) fail("CHANGELOG.md begins with " $2 ", not " version)
      split(substr($3, 2), d, "-")
      y = d[1] + 0; m = d[2] + 0; day = d[3] + 0
      # Days since 1970-01-01 (a year from March), so the weekday.
      yy = m <= 2 ? y - 1 : y; mm = m <= 2 ? m + 9 : m - 3
      since = yy * 365 + int(yy / 4) - int(yy / 100) + int(yy / 400) + \
        int((153 * mm + 2) / 5) + day - 1 - 719468
      dow = substr("SunMonTueWedThuFriSat", (since + 4) % 7 * 3 + 1, 3)
      mon = substr("JanFebMarAprMayJunJulAugSepOctNovDec", (m - 1) * 3 + 1, 3)
      if (format == "deb") {
        if (entry != "") printf "%s\n\n", trailer
        printf "%s (%s) unstable; urgency=medium\n\n", name, $2
        trailer = sprintf("\n -- %s  %s, %d %s %d %s:00 +0000", who, dow, day, mon, y, $4)
      } else {
        if (entry != "") printf "\n"
        printf "* %s %s %d %d %s - %s-1\n", dow, mon, day, y, who, $2
      }
      entry = $2
      next
    }
    entry == "" { next }
    format == "rpm" { gsub(/%/, "%%") } # not a macro
    /^- / { print (format == "deb" ? "  * " : "- ") substr($0, 3); next }
    /^  / { print (format == "deb" ? "    " : "  ") substr($0, 3) }
    END {
      if (failed) exit 1
      if (entry == "") fail("no release in CHANGELOG.md")
      flush()
    }' "$PACK_CHANGELOG"
}
# deb_copyright: the licence in Debian's machine-readable form (MIT is
# "Expat" to Debian).
deb_copyright() {
  awk -v name="$name" '
    /^Copyright \(c\) / { holder = substr($0, 15); next }
    holder != "" && $0 != "" { body = body "\n " $0; next }
    body != "" { body = body "\n ." } # a blank line of the licence
    END {
      sub(/\n \.$/, "", body)
      printf "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      printf "Upstream-Name: %s\n\nFiles: *\nCopyright: %s\nLicense: Expat%s\n", name, holder, body
    }' "$PACK_SOURCE_DIR/LICENSE"
}

for package in "$@"; do
  case $package in
  deb)
    root=$work/deb
    usr deb
    doc=$root/usr/share/doc/$name
    mkdir -p "$doc" "$root/DEBIAN"
    deb_copyright >"$doc/copyright"
    changelog deb >"$doc/changelog"
    gzip -9n "$doc/changelog"
    depends=
    if [ "${PACK_SHLIBDEPS-}" = ON ]; then
      mkdir -p "$work/shlibdeps/debian"
      : >"$work/shlibdeps/debian/control"
      (cd "$work/shlibdeps" && dpkg-shlibdeps -O "$root/usr/bin/$name") >"$work/shlibs" ||
        fail "dpkg-shlibdeps could not find the libraries of $name: no .deb"
      depends=$(sed -n 's/^shlibs:Depends=//p' "$work/shlibs")
      [ -n "$depends" ] || fail "dpkg-shlibdeps names no library of $name: no .deb"
    fi
    # KiB of each file, rounded up, and one for every other entry, as
    # dpkg-gencontrol counts (not the file system's directory sizes).
    size=$(find "$root" -path "$root/DEBIAN" -prune -o \( -type f -printf '%s\n' \) -o -printf '1\n' |
      awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
    {
      echo "Architecture: $PACK_DEB_ARCH"
      [ -z "$depends" ] || echo "Depends: $depends"
      echo "Description: $PACK_DESCRIPTION_SUMMARY"
      printf '%s\n' "$PACK_DESCRIPTION" | sed 's/^$/./; s/^/ /'
      echo "Homepage: $PACK_HOMEPAGE_URL"
      echo "Maintainer: $PACK_CONTACT"
      echo "Package: $name"
      echo "Priority: optional"
      echo "Section: math"
      echo "Version: $version"
      echo "Installed-Size: $size"
    } >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
    fix "$root" "$date"
    dpkg-deb --root-owner-group -Zgzip -z9 --build "$root" \
      "$out/${name}_${version}_$PACK_DEB_ARCH.deb" >/dev/null
    ;;
  rpm)
    # The spec names $work: rpmbuild would split it at spaces and expand
    # macros (%{...}, %(...), %name) in it.
    case $work in *[[:space:]%]*) fail "rpmbuild cannot work under $work: set TMPDIR to a path without spaces or %" ;; esac
    usr rpm
    licenses=$work/rpm/usr/share/licenses/$name
    mkdir -p "$licenses"
    cp "$PACK_SOURCE_DIR/LICENSE" "$licenses/"
    fix "$work/rpm" "$date"
    {
      cat <<END
Name: $name
Version: $version
Release: 1
Summary: $PACK_DESCRIPTION_SUMMARY
License: MIT
Group: Applications/Engineering
Vendor: subset-sum-mode developers
URL: $PACK_HOMEPAGE_URL
Packager: $PACK_CONTACT

%description
$PACK_DESCRIPTION

%install
cp -pR $work/rpm/. %{buildroot}

%files
/usr/bin/$name
%dir /usr/share/licenses/$name
%license /usr/share/licenses/$name/LICENSE
/usr/share/man/man1/$name.1.gz

%changelog
END
      changelog rpm
    } >"$work/$name.spec"
    # Reproducible: times from SOURCE_DATE_EPOCH, no build host; no
    # /usr/lib/.build-id links, which belong to debuginfo packages; and
    # none of rpmbuild's own stripping and compressing, done above. File
    # times are clamped by %build_mtime_policy from rpm 4.20, which warns
    # of the older macro. A database of its own, which rpmbuild opens
    # though it installs nothing: the system's may be one this user cannot
    # write (a macro: --target drops --dbpath).
    if rpmbuild --version | awk '{ split($3, v, "."); exit !(v[1] > 4 || v[1] == 4 && v[2] >= 20) }'; then
      clamp="build_mtime_policy clamp_to_source_date_epoch"
    else
      clamp="clamp_mtime_to_source_date_epoch 1"
    fi
    mkdir "$work/rpmbuild" "$work/rpmdb"
    rpmbuild -bb --quiet --target "$PACK_RPM_ARCH" --define "_dbpath $work/rpmdb" \
      --define "_topdir $work/rpmbuild" --define "_tmppath $work/rpmbuild" \
      --define "__os_install_post %{nil}" --define "_build_id_links none" \
      --define "debug_package %{nil}" \
      --define "use_source_date_epoch_as_buildtime 1" \
      --define "$clamp" \
      --define "_buildhost reproducible" \
      --define "source_date_epoch_from_changelog 0" \
      "$work/$name.spec" >/dev/null
    cp "$work/rpmbuild/RPMS/$PACK_RPM_ARCH/$name-$version-1.$PACK_RPM_ARCH.rpm" "$out/"
    ;;
  tgz)
    top=$work/tgz/$PACK_FILE_NAME
    mkdir -p "$work/tgz"
    cp -R "$stage" "$top"
    cp "$PACK_SOURCE_DIR/LICENSE" "$PACK_SOURCE_DIR/README.md" "$top/"
    fix "$top" "$date"
    # The folder's entries, not the folder itself.
    (cd "$work/tgz" && tgz "$out/$PACK_FILE_NAME.tar.gz" . "$PACK_FILE_NAME"/*)
    ;;
  zip)
    mkdir "$work/zip"
    cp -R "$stage" "$work/zip/$PACK_FILE_NAME"
    # Windows' own line ends in its text files, so that any editor shows
    # their lines.
    for text in "$work/zip/$PACK_FILE_NAME"/*.md "$work/zip/$PACK_FILE_NAME"/*.txt \
      "$work/zip/$PACK_FILE_NAME"/LICENSE; do
      [ -f "$text" ] || continue
      awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$text" >"$text.crlf"
      mv "$text.crlf" "$text"
    done
    sh "$here/pack-zip.sh" "$work/zip/$PACK_FILE_NAME" "$out/$PACK_FILE_NAME.zip" "$date"
    ;;
  *) fail "no such package: $package" ;;
  esac
done
